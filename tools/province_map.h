// The map picture drawn from the ground, and the colours of its registers.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tools/map_legend.h"
#include "tools/province_terrain.h"

namespace kpg::guide_data {

namespace legend = kpg::map_legend;

// Where each kind of open ground ends, in ground_height's units.
inline constexpr int kLowlandTop = 9000;
inline constexpr int kMeadowTop = 16000;
inline constexpr int kHillsTop = 23000;
inline constexpr int kHighlandTop = 25200;

/// 0 (in shadow) .. 3 (lit): light comes from the north-west.
inline int shade(const Terrain& terrain, int x, int y) {
  auto at = [&](int px, int py) {
    px = std::clamp(px, 0, kWidth - 1);
    py = std::clamp(py, 0, kHeight - 1);
    return terrain.height[index_of(px, py)];
  };
  const int slope = (at(x + 1, y + 1) + at(x + 2, y + 2)) - (at(x - 1, y - 1) + at(x - 2, y - 2));
  return std::clamp(2 + slope / 1400, 0, 3);
}

/// The register of a land pixel that is neither lake nor river: beach along
/// the low shore, bare rock on the summits, woods where the woodland noise
/// says so, and open ground by height, all shaded for relief.
inline std::uint8_t ground_register(const Terrain& terrain, int x, int y) {
  const int i = index_of(x, y);
  const int height = terrain.height[i];
  if (terrain.sea_distance[i] <= 1 && height < kLowlandTop) return legend::kBeach;
  const auto shaded = [&](std::uint8_t first) { return static_cast<std::uint8_t>(first + shade(terrain, x, y)); };
  if (height >= kHighlandTop) return shaded(legend::kRockFirst);
  if (height >= kHillsTop) return shaded(legend::kHighlandFirst);
  // Woods thin out towards the warm south and cover most of the north.
  const int woods = fractal_noise(x, y, 32, 4, kSeed + 11u) + (y - 100) * 90;
  const bool north = y + (fractal_noise(x, y, 64, 3, kSeed + 23u) - 32768) / 600 < 80;
  if (woods < 30000) return shaded(north ? legend::kPineForestFirst : legend::kForestFirst);
  if (height >= kMeadowTop) return shaded(legend::kHillsFirst);
  if (height >= kLowlandTop) return shaded(legend::kMeadowFirst);
  return shaded(legend::kLowlandFirst);
}

/// One register number a pixel, 320 a row from the top row down.
using Picture = std::vector<std::uint8_t>;

// Letters of the name, 5 x 7, '#' set.
struct Glyph {
  char letter;
  std::array<std::string_view, 7> rows;
};
inline constexpr std::array<Glyph, 10> kGlyphs{{
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
}};

/// Paints the inked pixels in the lettering's colour, with a dark outline
/// round them so that they read on any sea.
inline void paint_lettering(Picture& picture, const std::vector<bool>& ink) {
  for (int i = 0; i < kPixels; ++i) {
    if (!ink[i]) continue;
    const int x = i % kWidth, y = i / kWidth;
    for (const auto& [dx, dy] : kNeighbours8) {
      if (inside(x + dx, y + dy) && !ink[index_of(x + dx, y + dy)]) picture[index_of(x + dx, y + dy)] = legend::kTitleOutline;
    }
  }
  for (int i = 0; i < kPixels; ++i) {
    if (ink[i]) picture[i] = legend::kTitleText;
  }
}

/// Sets the pixels of one letter whose top-left corner is (left, top),
/// each dot of the glyph `scale` pixels square.
inline void ink_letter(std::vector<bool>& ink, char letter, int left, int top, int scale) {
  const auto glyph = std::find_if(kGlyphs.begin(), kGlyphs.end(), [&](const Glyph& g) { return g.letter == letter; });
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 5; ++column) {
      if (glyph->rows[row][column] != '#') continue;
      for (int sy = 0; sy < scale; ++sy) {
        for (int sx = 0; sx < scale; ++sx) ink[index_of(left + column * scale + sx, top + row * scale + sy)] = true;
      }
    }
  }
}

/// The province's name along the south-west sea, and a compass needle
/// pointing north in the north-west.
inline void draw_lettering(Picture& picture) {
  std::vector<bool> ink(kPixels, false);
  for (std::size_t n = 0; n < kTitle.size(); ++n) {
    ink_letter(ink, kTitle[n], kTitleX + static_cast<int>(n) * kTitlePitch, kTitleY, kTitleScale);
  }
  ink_letter(ink, 'N', kCompassX - 2, kCompassY - 22, 1);
  for (int dy = -12; dy <= 12; ++dy) {
    const int half = (12 - std::abs(dy)) / 4;
    for (int dx = -half; dx <= half; ++dx) ink[index_of(kCompassX + dx, kCompassY + dy)] = true;
  }
  for (int dx = -7; dx <= 7; ++dx) {
    const int half = (7 - std::abs(dx)) / 6;
    for (int dy = -half; dy <= half; ++dy) ink[index_of(kCompassX + dx, kCompassY + dy)] = true;
  }
  paint_lettering(picture, ink);
}

/// The picture: sea in depth bands with a dark coast line, lakes with a
/// darker shore, rivers, shaded ground, the lettering, and a frame two
/// pixels wide.
inline Picture draw_map(const Terrain& terrain) {
  Picture picture(kPixels);
  std::vector<bool> lake_shore_source(kPixels);
  for (int i = 0; i < kPixels; ++i) lake_shore_source[i] = !terrain.lake[i];
  const std::vector<int> shore_distance = distance_from(lake_shore_source, 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int i = index_of(x, y);
      std::uint8_t colour;
      if (!terrain.land[i]) {
        // Depth bands follow the distance from land, wavered by noise so
        // that they read as soundings rather than as outlines.
        const int distance = terrain.land_distance[i];
        const int depth = distance + (fractal_noise(x, y, 32, 3, kSeed + 31u) - 32768) / 1200;
        colour = distance <= 5 ? legend::kCoastLine
                 : depth <= 30 ? legend::kSeaLast
                 : depth <= 65 ? static_cast<std::uint8_t>(legend::kSeaLast - 1)
                 : depth <= 120 ? static_cast<std::uint8_t>(legend::kSeaLast - 2)
                                : legend::kSeaFirst;
      } else if (terrain.lake[i]) {
        colour = shore_distance[i] <= 1 ? legend::kLakeShore : legend::kLake;
      } else if (terrain.river[i]) {
        colour = legend::kRiver;
      } else {
        colour = ground_register(terrain, x, y);
      }
      picture[i] = colour;
    }
  }
  draw_lettering(picture);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (x < 2 || y < 2 || x >= kWidth - 2 || y >= kHeight - 2) picture[index_of(x, y)] = legend::kFrame;
    }
  }
  return picture;
}

/// Six-bit red, green, blue of every register; unused ones black.
inline std::array<std::array<int, 3>, 256> make_palette() {
  std::array<std::array<int, 3>, 256> palette{};
  auto set = [&](int index, int red, int green, int blue) { palette[index] = {red, green, blue}; };
  auto ramp = [&](int first, std::array<int, 3> dark, std::array<int, 3> light) {
    for (int shade_index = 0; shade_index < legend::kShades; ++shade_index) {
      std::array<int, 3> colour{};
      for (int c = 0; c < 3; ++c) colour[c] = dark[c] + (light[c] - dark[c]) * shade_index / (legend::kShades - 1);
      palette[first + shade_index] = colour;
    }
  };
  set(legend::kFrame, 8, 10, 16);
  ramp(legend::kSeaFirst, {6, 13, 30}, {14, 30, 48});
  set(legend::kCoastLine, 9, 18, 32);
  set(legend::kLake, 16, 34, 52);
  set(legend::kLakeShore, 11, 25, 44);
  set(legend::kRiver, 14, 30, 50);
  set(legend::kBeach, 54, 50, 35);
  ramp(legend::kLowlandFirst, {22, 36, 13}, {36, 51, 22});
  ramp(legend::kMeadowFirst, {28, 36, 14}, {43, 50, 24});
  ramp(legend::kForestFirst, {9, 25, 9}, {18, 39, 14});
  ramp(legend::kPineForestFirst, {5, 19, 11}, {12, 32, 18});
  ramp(legend::kHillsFirst, {31, 28, 15}, {46, 42, 26});
  ramp(legend::kHighlandFirst, {27, 21, 13}, {42, 35, 23});
  ramp(legend::kRockFirst, {32, 31, 30}, {55, 54, 53});
  set(legend::kTitleText, 61, 58, 46);
  set(legend::kTitleOutline, 4, 7, 14);
  set(legend::kDot, 63, 0, 0);
  return palette;
}

}  // namespace kpg::guide_data
