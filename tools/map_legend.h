// The colour registers of the bundled map picture and what each one shows.
//
// The map tool paints every pixel with one of these registers and writes
// their colours into the palette file; the bundled-data test reads the same
// table to check that every park's dot lies on dry land. Register 255 never
// appears in the picture: the map view draws the park's dot in it and its
// fill stops at any pixel of that register.
#pragma once

#include <cstdint>

namespace kpg::map_legend {

/// Picture frame, two pixels wide along every edge.
inline constexpr std::uint8_t kFrame = 1;

/// Open sea in four depths, deepest first; the depth follows the distance
/// from the nearest land.
inline constexpr std::uint8_t kSeaFirst = 16;
inline constexpr std::uint8_t kSeaLast = 19;
/// The dark line drawn in the sea along every coast.
inline constexpr std::uint8_t kCoastLine = 20;

/// Inland water.
inline constexpr std::uint8_t kLake = 22;
inline constexpr std::uint8_t kLakeShore = 23;
inline constexpr std::uint8_t kRiver = 24;

/// Dry land, from the shore up. Each kind of ground but the beach has four
/// shades, darkest first, lit from the north-west.
inline constexpr std::uint8_t kBeach = 32;
inline constexpr std::uint8_t kLowlandFirst = 36;
inline constexpr std::uint8_t kMeadowFirst = 40;
inline constexpr std::uint8_t kForestFirst = 44;
inline constexpr std::uint8_t kPineForestFirst = 48;
inline constexpr std::uint8_t kHillsFirst = 52;
inline constexpr std::uint8_t kHighlandFirst = 56;
inline constexpr std::uint8_t kRockFirst = 60;
inline constexpr std::uint8_t kLandLast = 63;
inline constexpr int kShades = 4;

/// The province's name and the outline around its letters.
inline constexpr std::uint8_t kTitleText = 72;
inline constexpr std::uint8_t kTitleOutline = 73;

/// The register the map view paints its dot in; never a picture pixel.
inline constexpr std::uint8_t kDot = 255;

/// True for the registers of dry land, where a park's dot may stand.
constexpr bool is_land(std::uint8_t attribute) {
  return attribute >= kBeach && attribute <= kLandLast;
}

}  // namespace kpg::map_legend
