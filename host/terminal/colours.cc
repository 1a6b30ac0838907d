/*
 * Turns PC text colours into the colour numbers a terminal takes. The depth from colour_depth
 * selects the branch in foreground_colour and background_colour: packed RGB, a nearest-match
 * search over entries 16 to 255, or a bit reorder into ANSI order. No state is kept between calls,
 * so the same colour and depth give the same result.
 */
#include "host/terminal/colours.h"

#include <array>
#include <cstdint>

namespace kpg {
namespace {

// PC colour n in ANSI order: the PC has blue in bit 0, ANSI has red.
constexpr std::array<int, 8> kAnsiOrder{0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::array<std::uint8_t, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

int squared_distance(Rgb8 a, Rgb8 b) {
  auto d = [](int x, int y) { return (x - y) * (x - y); };
  return d(a.red, b.red) + d(a.green, b.green) + d(a.blue, b.blue);
}

/// A direct colour number. Numbers below 8 still mean the theme's ANSI
/// colours there, so black is sent as 0x000008, a blue that no eye tells
/// from black.
int direct(Rgb8 rgb) {
  int value = rgb.red << 16 | rgb.green << 8 | rgb.blue;
  return value < 8 ? 8 : value;
}

}  // namespace

ColourDepth colour_depth(int colours) {
  // Tested from the largest down, so a count between two steps takes the lower depth: 88 colours
  // count as 16.
  if (colours >= 1 << 24) return ColourDepth::kDirect;
  if (colours >= 256) return ColourDepth::k256;
  if (colours >= 16) return ColourDepth::k16;
  if (colours >= 8) return ColourDepth::k8;
  return ColourDepth::kNone;
}

Rgb8 xterm256_rgb(int index) {
  if (index >= 232) {
    auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  // The cube is stored as 36 * red + 6 * green + blue: index 110 leaves 94, digits 2, 3, 4, so
  // 135, 175, 215. An index below 16 would go negative and read outside the table.
  int cube = index - 16;
  return {kCubeLevels[static_cast<std::size_t>(cube / 36)], kCubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
          kCubeLevels[static_cast<std::size_t>(cube % 6)]};
}

int nearest_xterm256(Rgb8 rgb) {
  int best = 16;
  int best_distance = squared_distance(rgb, xterm256_rgb(16));
  for (int index = 17; index < 256; ++index) {
    int distance = squared_distance(rgb, xterm256_rgb(index));
    if (distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  }
  return best;
}

int nearest_pc_colour(Rgb8 rgb, int count) {
  int best = 0;
  for (int colour = 1; colour < count; ++colour)
    if (squared_distance(rgb, text_colour(colour)) < squared_distance(rgb, text_colour(best))) best = colour;
  return best;
}

TerminalColour foreground_colour(int colour, ColourDepth depth) {
  colour &= 15;
  switch (depth) {
    case ColourDepth::kDirect: return {direct(text_colour(colour)), false};
    case ColourDepth::k256: return {nearest_xterm256(text_colour(colour)), false};
    // Bit 3 marks bright in both orders, so only the low three bits are reordered: PC 9 becomes 4
    // + 8 = 12.
    case ColourDepth::k16: return {kAnsiOrder[static_cast<std::size_t>(colour & 7)] + (colour & 8), false};
    case ColourDepth::k8: return {kAnsiOrder[static_cast<std::size_t>(colour & 7)], colour >= 8};
    case ColourDepth::kNone: break;
  }
  // Without colours, bold alone still tells 8..15 from 0..7.
  return {-1, colour >= 8};
}

TerminalColour background_colour(int colour, ColourDepth depth) {
  // Drops the bright bit, so 9 gives the same background as 1.
  colour &= 7;
  if (depth == ColourDepth::kNone) return {};
  if (depth == ColourDepth::kDirect) return {direct(text_colour(colour)), false};
  if (depth == ColourDepth::k256) return {nearest_xterm256(text_colour(colour)), false};
  return {kAnsiOrder[static_cast<std::size_t>(colour)], false};
}

}  // namespace kpg
