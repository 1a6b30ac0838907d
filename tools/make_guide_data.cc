// make_guide_data OUTPUT_FOLDER
//
// Writes the guide's bundled data into OUTPUT_FOLDER: the park list
// KSTVPARK.DAT, the map picture KSTVMAP.PIC and its colours KSTVMAP.DAT.
// Everything is invented here: the map is drawn from seeded value noise,
// the parks are placed on its land and named from a fixed list of made-up
// words. Only integer arithmetic and our own generator are used, so the
// output is the same bytes on every machine and compiler; the committed
// copies in data/ are checked against a fresh run.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "tools/map_legend.h"

namespace {

namespace legend = kpg::map_legend;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPixels = kWidth * kHeight;
constexpr int kParkCount = 84;
constexpr int kCaldorenParks = 3;
constexpr int kDotSize = 5;

int index_of(int x, int y) { return y * kWidth + x; }
bool inside(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }

// ---------------------------------------------------------------------------
// Randomness: a counter-based generator and lattice hash, both plain 32-bit
// unsigned arithmetic, so every platform draws the same map.

class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}
  std::uint32_t next() {
    state_ += 0x9E3779B9u;
    std::uint32_t z = state_;
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
  }
  /// 0 .. n - 1.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint32_t state_;
};

std::uint32_t lattice_hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x8DA6B343u) ^
                    (static_cast<std::uint32_t>(y) * 0xD8163841u);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

/// Smoothly interpolated lattice noise, 0 .. 65535, one lattice point every
/// `period` pixels. Coordinates must not be negative.
int value_noise(int x, int y, int period, std::uint32_t seed) {
  const int cx = x / period, cy = y / period;
  // Weights in 1/256, eased with 3t^2 - 2t^3 so cell borders do not show.
  auto ease = [period](int offset) {
    const std::int64_t t = offset * 256 / period;
    return static_cast<int>(t * t * (768 - 2 * t) / 65536);
  };
  const int wx = ease(x % period), wy = ease(y % period);
  auto corner = [&](int dx, int dy) { return static_cast<int>(lattice_hash(cx + dx, cy + dy, seed) >> 16); };
  const int top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * wx / 256;
  const int bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * wx / 256;
  return top + (bottom - top) * wy / 256;
}

/// Octaves of value noise, each half the period and half the weight of the
/// one before; 0 .. 65535.
int fractal_noise(int x, int y, int period, int octaves, std::uint32_t seed) {
  std::int64_t sum = 0, weights = 0;
  int weight = 1 << octaves;
  for (int octave = 0; octave < octaves && period >= 2; ++octave) {
    sum += static_cast<std::int64_t>(value_noise(x, y, period, seed + 977u * static_cast<std::uint32_t>(octave))) * weight;
    weights += weight;
    period /= 2;
    weight /= 2;
  }
  return static_cast<int>(sum / weights);
}

// ---------------------------------------------------------------------------
// The land: heights, water, rivers.

constexpr std::uint32_t kSeed = 0x4B535456u;

// Where the province's name is lettered; kept open sea.
constexpr int kTitleX = 12;
constexpr int kTitleY = 176;
constexpr int kTitleScale = 2;
constexpr int kTitlePitch = 13;  // pixels from one letter to the next
constexpr std::string_view kTitle = "KESTOVARRIEN";
constexpr int kTitleWidth = static_cast<int>(kTitle.size()) * kTitlePitch - (kTitlePitch - 5 * kTitleScale);
constexpr int kTitleHeight = 7 * kTitleScale;

/// Height above sea level in arbitrary units (the sea is 0 or below): noise
/// over a broad mass that rises to the north-east, with the sea kept open
/// in the south-west for the name and a gulf cut into the south coast.
int ground_height(int x, int y) {
  const int noise = fractal_noise(x + 40, y + 40, 96, 6, kSeed) - 32768;
  const std::int64_t dx = (x - 182) * 4096 / 178;
  const std::int64_t dy = (y - 70) * 4096 / (y < 70 ? 150 : 112);
  const std::int64_t r2 = (dx * dx + dy * dy) / 4096;  // 4096 on the ellipse
  std::int64_t height = 3 * noise / 2 + 22000 * (4096 - r2) / 4096;

  // A gulf in the south coast.
  const std::int64_t gx = (x - 168) * 4096 / 30;
  const std::int64_t gy = (y - 196) * 4096 / 62;
  const std::int64_t g2 = (gx * gx + gy * gy) / 4096;
  if (g2 < 4096) height -= 24000 * (4096 - g2) / 4096;

  // Scattered hollows inland, which fill up as lakes; more of them in the
  // north, where the ground is rougher.
  const int hollow = value_noise(x + 7, y + 3, 11, kSeed + 5u) - (y < 100 ? 52000 : 58000);
  if (hollow > 0 && height > 4000) height = std::max<std::int64_t>(height - hollow * 3 / 2, 2500);

  // The name's box and a margin around it fall away into the sea.
  const int mx = std::max({kTitleX - 8 - x, x - (kTitleX + kTitleWidth + 8), 0});
  const int my = std::max({kTitleY - 10 - y, y - (kTitleY + kTitleHeight + 8), 0});
  const int margin = std::max(mx, my);
  if (margin < 16) height -= (16 - margin) * 4000;
  return static_cast<int>(height);
}

struct Terrain {
  std::vector<int> height = std::vector<int>(kPixels);
  std::vector<bool> land = std::vector<bool>(kPixels);
  std::vector<bool> lake = std::vector<bool>(kPixels);
  std::vector<bool> river = std::vector<bool>(kPixels);
  /// On land, steps to the nearest sea; at sea, the distance to the nearest
  /// land in fifths of a pixel.
  std::vector<int> sea_distance = std::vector<int>(kPixels);
  std::vector<int> land_distance = std::vector<int>(kPixels);
};

constexpr std::array<std::array<int, 2>, 8> kNeighbours8{
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
constexpr std::array<std::array<int, 2>, 4> kNeighbours4{{{0, -1}, {-1, 0}, {1, 0}, {0, 1}}};

/// Steps from each pixel to the nearest pixel for which `source` holds
/// (4-connected), capped at `cap`.
std::vector<int> distance_from(const std::vector<bool>& source, int cap) {
  std::vector<int> distance(kPixels, cap);
  std::vector<int> queue;
  for (int i = 0; i < kPixels; ++i) {
    if (source[i]) {
      distance[i] = 0;
      queue.push_back(i);
    }
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int i = queue[head];
    if (distance[i] + 1 >= cap) continue;
    for (const auto& [dx, dy] : kNeighbours4) {
      const int x = i % kWidth + dx, y = i / kWidth + dy;
      if (!inside(x, y)) continue;
      const int n = index_of(x, y);
      if (distance[n] > distance[i] + 1) {
        distance[n] = distance[i] + 1;
        queue.push_back(n);
      }
    }
  }
  return distance;
}

/// Distance from each pixel to the nearest pixel for which `source` holds,
/// in fifths of a pixel (5 a step across, 7 a step along a diagonal, which
/// rounds the rings a plain step count would draw as diamonds).
std::vector<int> round_distance_from(const std::vector<bool>& source) {
  constexpr int kFar = 1 << 20;
  std::vector<int> distance(kPixels, kFar);
  for (int i = 0; i < kPixels; ++i) {
    if (source[i]) distance[i] = 0;
  }
  auto relax = [&](int x, int y, int dx, int dy, int cost) {
    if (!inside(x + dx, y + dy)) return;
    int& here = distance[index_of(x, y)];
    here = std::min(here, distance[index_of(x + dx, y + dy)] + cost);
  };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      relax(x, y, -1, 0, 5);
      relax(x, y, 0, -1, 5);
      relax(x, y, -1, -1, 7);
      relax(x, y, 1, -1, 7);
    }
  }
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = kWidth - 1; x >= 0; --x) {
      relax(x, y, 1, 0, 5);
      relax(x, y, 0, 1, 5);
      relax(x, y, 1, 1, 7);
      relax(x, y, -1, 1, 7);
    }
  }
  return distance;
}

/// Pixels of `mask` joined to each other, 4-connected, as lists of indices.
std::vector<std::vector<int>> components(const std::vector<bool>& mask) {
  std::vector<std::vector<int>> result;
  std::vector<bool> seen(kPixels);
  for (int start = 0; start < kPixels; ++start) {
    if (!mask[start] || seen[start]) continue;
    std::vector<int> part{start};
    seen[start] = true;
    for (std::size_t head = 0; head < part.size(); ++head) {
      const int i = part[head];
      for (const auto& [dx, dy] : kNeighbours4) {
        const int x = i % kWidth + dx, y = i / kWidth + dy;
        if (!inside(x, y)) continue;
        const int n = index_of(x, y);
        if (mask[n] && !seen[n]) {
          seen[n] = true;
          part.push_back(n);
        }
      }
    }
    result.push_back(std::move(part));
  }
  return result;
}

/// Water runs downhill to the sea: a priority flood from the coast fills
/// every hollow to its spill height, and gives each land pixel the neighbour
/// its water flows to. Deep enough hollows become lakes; pixels that drain
/// a large enough area become rivers.
void add_water(Terrain& terrain) {
  struct Entry {
    int level;
    std::uint32_t order;
    int index;
    bool operator>(const Entry& other) const {
      return level != other.level ? level > other.level : order > other.order;
    }
  };
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  std::uint32_t order = 0;
  std::vector<int> filled(kPixels, 0);
  std::vector<int> downstream(kPixels, -1);
  std::vector<bool> done(kPixels, false);
  for (int i = 0; i < kPixels; ++i) {
    if (!terrain.land[i]) done[i] = true;
  }
  for (int i = 0; i < kPixels; ++i) {
    if (!terrain.land[i]) continue;
    const int x = i % kWidth, y = i / kWidth;
    bool edge = x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
    for (const auto& [dx, dy] : kNeighbours8) {
      if (inside(x + dx, y + dy) && !terrain.land[index_of(x + dx, y + dy)]) edge = true;
    }
    if (edge) {
      done[i] = true;
      filled[i] = terrain.height[i];
      queue.push({filled[i], order++, i});
    }
  }
  std::vector<int> flow_order;
  while (!queue.empty()) {
    const Entry entry = queue.top();
    queue.pop();
    flow_order.push_back(entry.index);
    const int x = entry.index % kWidth, y = entry.index / kWidth;
    for (const auto& [dx, dy] : kNeighbours8) {
      if (!inside(x + dx, y + dy)) continue;
      const int n = index_of(x + dx, y + dy);
      if (done[n]) continue;
      done[n] = true;
      filled[n] = std::max(terrain.height[n], entry.level + 1);
      downstream[n] = entry.index;
      queue.push({filled[n], order++, n});
    }
  }

  std::vector<bool> hollow(kPixels, false);
  for (int i = 0; i < kPixels; ++i) {
    hollow[i] = terrain.land[i] && filled[i] - terrain.height[i] > 700;
  }
  for (const auto& part : components(hollow)) {
    if (part.size() < 12) continue;
    for (int i : part) terrain.lake[i] = true;
  }

  std::vector<int> drained(kPixels, 1);
  for (auto it = flow_order.rbegin(); it != flow_order.rend(); ++it) {
    if (downstream[*it] >= 0) drained[downstream[*it]] += drained[*it];
  }
  for (int i = 0; i < kPixels; ++i) {
    if (!terrain.land[i] || terrain.lake[i] || drained[i] < 260) continue;
    terrain.river[i] = true;
    // Big rivers are two pixels wide.
    const int x = i % kWidth;
    if (drained[i] >= 2400 && x + 1 < kWidth && terrain.land[i + 1]) terrain.river[i + 1] = true;
  }
}

Terrain make_terrain() {
  Terrain terrain;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int i = index_of(x, y);
      terrain.height[i] = ground_height(x, y);
      terrain.land[i] = terrain.height[i] > 0;
    }
  }
  // Specks of land or sea a few pixels across only clutter the coast.
  for (const auto& part : components(terrain.land)) {
    if (part.size() < 10) {
      for (int i : part) terrain.land[i] = false;
    }
  }
  std::vector<bool> sea(kPixels);
  for (int i = 0; i < kPixels; ++i) sea[i] = !terrain.land[i];
  for (const auto& part : components(sea)) {
    if (part.size() < 10) {
      for (int i : part) terrain.land[i] = true;
    }
  }
  for (int i = 0; i < kPixels; ++i) {
    if (terrain.land[i]) terrain.height[i] = std::max(terrain.height[i], 1);
    sea[i] = !terrain.land[i];
  }
  add_water(terrain);
  terrain.sea_distance = distance_from(sea, 64);
  terrain.land_distance = round_distance_from(terrain.land);
  return terrain;
}

// ---------------------------------------------------------------------------
// The picture.

constexpr int kLowlandTop = 9000;
constexpr int kMeadowTop = 16000;
constexpr int kHillsTop = 24000;
constexpr int kHighlandTop = 30000;

/// 0 (in shadow) .. 3 (lit): light comes from the north-west.
int shade(const Terrain& terrain, int x, int y) {
  auto at = [&](int px, int py) {
    px = std::clamp(px, 0, kWidth - 1);
    py = std::clamp(py, 0, kHeight - 1);
    return terrain.height[index_of(px, py)];
  };
  const int slope = (at(x + 1, y + 1) + at(x + 2, y + 2)) - (at(x - 1, y - 1) + at(x - 2, y - 2));
  return std::clamp(2 + slope / 1400, 0, 3);
}

std::uint8_t ground_register(const Terrain& terrain, int x, int y) {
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

using Picture = std::vector<std::uint8_t>;

// Letters of the name, 5 x 7, '#' set.
struct Glyph {
  char letter;
  std::array<std::string_view, 7> rows;
};
constexpr std::array<Glyph, 10> kGlyphs{{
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

void draw_title(Picture& picture) {
  std::vector<bool> ink(kPixels, false);
  for (std::size_t n = 0; n < kTitle.size(); ++n) {
    const auto glyph = std::find_if(kGlyphs.begin(), kGlyphs.end(), [&](const Glyph& g) { return g.letter == kTitle[n]; });
    const int left = kTitleX + static_cast<int>(n) * kTitlePitch;
    for (int row = 0; row < 7; ++row) {
      for (int column = 0; column < 5; ++column) {
        if (glyph->rows[row][column] != '#') continue;
        for (int sy = 0; sy < kTitleScale; ++sy) {
          for (int sx = 0; sx < kTitleScale; ++sx) {
            ink[index_of(left + column * kTitleScale + sx, kTitleY + row * kTitleScale + sy)] = true;
          }
        }
      }
    }
  }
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

Picture draw_map(const Terrain& terrain) {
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
  draw_title(picture);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (x < 2 || y < 2 || x >= kWidth - 2 || y >= kHeight - 2) picture[index_of(x, y)] = legend::kFrame;
    }
  }
  return picture;
}

/// Six-bit red, green, blue of every register; unused ones black.
std::array<std::array<int, 3>, 256> make_palette() {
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

// ---------------------------------------------------------------------------
// The parks.

// Made-up words, one for each park; none is a real place or person.
constexpr std::array<std::string_view, kParkCount> kNameWords{
    "Aldrevane",  "Ambrevel",   "Arvesk",     "Astrimoor",  "Bellatesk",  "Belvorran",  "Brisquel",
    "Carrowvin",  "Cindravel",  "Corvendel",  "Dallovar",   "Davrenskel", "Dervaskel",  "Dunmirrel",
    "Elvastrie",  "Erranoch",   "Eskaldrin",  "Estevorre",  "Fallovane",  "Feskerrow",  "Frennimar",
    "Galdrenne",  "Gorvassel",  "Gwillaran",  "Halvestrin", "Harrivesk",  "Hoskavel",   "Hulvenna",
    "Ilvarrin",   "Isquenne",   "Jarrovel",   "Jessavar",   "Kaldremor",  "Kessimbar",  "Kethilvane",
    "Korrivane",  "Lassovrin",  "Lestorval",  "Lindravel",  "Lurrivane",  "Maldrovine", "Merrovask",
    "Mirrenquay", "Morvanelle", "Narrovel",   "Nesquarra",  "Nimbrevel",  "Norrevin",   "Olvestran",
    "Orranquel",  "Ossovaire",  "Ostrigal",   "Pallevrin",  "Pellinquar", "Perrovask",  "Phennadoc",
    "Quarrindel", "Quelvastro", "Quillomere", "Rasselvin",  "Revadrosk",  "Rhostravel", "Rovannel",
    "Sarrovine",  "Selvarran",  "Skellivar",  "Solvennic",  "Tamsevik",   "Tarrelvos",  "Tesquivar",
    "Tollemvarr", "Torvessil",  "Ulvarrine",  "Ustravel",   "Varrenhesk", "Vaskerrel",  "Velloquin",
    "Vorrelune",  "Wendravel",  "Wystovarr",  "Yarrovesk",  "Yssaquel",   "Zellovar",   "Zennaquist",
};

enum ParkClass : int { kNaturalEnvironment = 1, kOutdoorRecreation = 2, kScenicAttraction = 3, kWilderness = 4 };

enum Service : int {
  kCampsites = 1,
  kPicnicSites = 2,
  kSwimming = 4,
  kHikingTrails = 8,
  kViewingPoint = 16,
  kPlayground = 32,
  kSewageDumping = 64,
  kBoatLaunch = 128,
  kInterpretation = 256,
  kComfortStation = 512,
  kSkiing = 1024,
  kHookups = 2048,
};

struct Park {
  std::string name;
  int park_class = 0;
  int services = 0;
  int map_x = 0;  // top-left pixel of the dot's 5 x 5 box; 0, 0 in Caldoren
  int map_y = 0;
};

/// What lies around a park's dot, for its class, services and name.
struct Surroundings {
  bool in_caldoren = false;
  bool by_sea = false;
  bool by_lake = false;
  bool by_river = false;
  bool on_island = false;
  bool north = false;
  bool pines = false;
  int height = 0;
  int forest = 0;  // forest pixels within five pixels of the centre
  int sea_steps = 0;
};

bool box_on_land(const Picture& picture, int left, int top, int size) {
  for (int y = top; y < top + size; ++y) {
    for (int x = left; x < left + size; ++x) {
      if (!inside(x, y) || !legend::is_land(picture[index_of(x, y)])) return false;
    }
  }
  return true;
}

/// Dot positions spread over the land: each next one as far as possible
/// from those chosen, weighted towards water, where parks gather. A dot
/// keeps a pixel of land all round it and three pixels from the edges.
std::vector<std::array<int, 2>> place_dots(const Picture& picture, const Terrain& terrain, int count) {
  constexpr int kEdge = 3;
  struct Candidate {
    int x, y, weight;
    std::int64_t nearest;
  };
  std::vector<Candidate> candidates;
  std::vector<bool> water(kPixels);
  for (int i = 0; i < kPixels; ++i) water[i] = !terrain.land[i] || terrain.lake[i];
  const std::vector<int> water_steps = distance_from(water, 16);
  for (int y = kEdge; y + kDotSize <= kHeight - kEdge; ++y) {
    for (int x = kEdge; x + kDotSize <= kWidth - kEdge; ++x) {
      if (!box_on_land(picture, x - 1, y - 1, kDotSize + 2)) continue;
      const int near_water = water_steps[index_of(x + 2, y + 2)] <= 8 ? 3 : 0;
      candidates.push_back({x, y, 4 + near_water, std::int64_t{1} << 40});
    }
  }
  std::vector<std::array<int, 2>> dots;
  std::size_t pick = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto distance = [](const Candidate& c) { return (c.x - 178) * (c.x - 178) + (c.y - 96) * (c.y - 96); };
    if (distance(candidates[i]) < distance(candidates[pick])) pick = i;
  }
  while (static_cast<int>(dots.size()) < count) {
    const Candidate chosen = candidates[pick];
    dots.push_back({chosen.x, chosen.y});
    std::int64_t best = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      Candidate& c = candidates[i];
      const std::int64_t dx = c.x - chosen.x, dy = c.y - chosen.y;
      c.nearest = std::min(c.nearest, dx * dx + dy * dy);
      const std::int64_t score = c.nearest * c.weight;
      if (score > best) {
        best = score;
        pick = i;
      }
    }
  }
  return dots;
}

Surroundings look_around(const Picture& picture, const Terrain& terrain, int map_x, int map_y) {
  Surroundings around;
  const int cx = map_x + 2, cy = map_y + 2;
  for (int dy = -9; dy <= 9; ++dy) {
    for (int dx = -9; dx <= 9; ++dx) {
      const int x = cx + dx, y = cy + dy;
      if (!inside(x, y)) continue;
      const int i = index_of(x, y);
      const int d2 = dx * dx + dy * dy;
      if (d2 <= 36 && terrain.lake[i]) around.by_lake = true;
      if (d2 <= 25 && terrain.river[i]) around.by_river = true;
      const std::uint8_t colour = picture[i];
      if (d2 <= 25 && colour >= legend::kForestFirst && colour < legend::kPineForestFirst + legend::kShades) {
        ++around.forest;
        if (colour >= legend::kPineForestFirst) around.pines = true;
      }
    }
  }
  const int centre = index_of(cx, cy);
  around.sea_steps = terrain.sea_distance[centre];
  around.by_sea = around.sea_steps <= 6;
  around.height = terrain.height[centre];
  around.north = cy < 70;
  return around;
}

/// Land pixels of the piece of land each pixel lies on (0 at sea).
std::vector<int> land_area(const Terrain& terrain) {
  std::vector<int> area(kPixels, 0);
  for (const auto& part : components(terrain.land)) {
    for (int i : part) area[i] = static_cast<int>(part.size());
  }
  return area;
}

/// Classes by what suits the ground: the remotest dots become wilderness
/// reserves, the highest and wildest-watered scenic attractions, those by
/// the water in the settled south recreation parks, the rest natural
/// environment parks.
void assign_classes(std::vector<Park>& parks, const std::vector<Surroundings>& around) {
  struct Quota {
    int park_class, count;
  };
  constexpr std::array<Quota, 3> kQuotas{{{kWilderness, 13}, {kScenicAttraction, 15}, {kOutdoorRecreation, 25}}};
  auto score = [&](int park_class, const Surroundings& s, const Park& p) {
    switch (park_class) {
      case kWilderness:
        return s.sea_steps * 3 + s.height / 600 + (s.north ? 40 : 0) + s.forest / 4 - p.map_y / 4;
      case kScenicAttraction:
        return s.height / 350 + (s.by_river ? 18 : 0) + (s.by_sea && s.height > kLowlandTop / 2 ? 24 : 0);
      default:
        return (s.by_lake ? 30 : 0) + (s.by_sea ? 34 : 0) + (s.by_river ? 8 : 0) - s.height / 900 + p.map_y / 6;
    }
  };
  for (const auto& [park_class, count] : kQuotas) {
    for (int n = 0; n < count; ++n) {
      int best = -1, best_score = 0;
      for (std::size_t i = 0; i < parks.size(); ++i) {
        if (parks[i].park_class != 0 || around[i].in_caldoren) continue;
        const int value = score(park_class, around[i], parks[i]);
        if (best < 0 || value > best_score) {
          best = static_cast<int>(i);
          best_score = value;
        }
      }
      parks[best].park_class = park_class;
    }
  }
  for (Park& park : parks) {
    if (park.park_class == 0) park.park_class = kNaturalEnvironment;
  }
}

/// A plausible set of services for the class and the ground: reserves have
/// little beyond trails and rough campsites, recreation parks nearly
/// everything; swimming and boats need water, skiing the snowy north or
/// the hills, dumping stations and hookups a campground.
int choose_services(int park_class, const Surroundings& s, Random& random) {
  const bool water = s.by_sea || s.by_lake || s.by_river;
  const bool snow = s.north || s.height >= kMeadowTop;
  struct Odds {
    int service, percent;
    bool allowed;
  };
  auto roll = [&](std::initializer_list<Odds> odds) {
    int services = 0;
    for (const Odds& o : odds) {
      if (o.allowed && random.chance(o.percent)) services |= o.service;
    }
    if (!(services & kCampsites)) services &= ~(kSewageDumping | kHookups);
    return services;
  };
  switch (park_class) {
    case kWilderness:
      return roll({{kCampsites, 45, true}, {kHikingTrails, 55, true}, {kBoatLaunch, 35, water}, {kViewingPoint, 15, true}});
    case kScenicAttraction:
      return roll({{kViewingPoint, 90, true}, {kHikingTrails, 75, true}, {kPicnicSites, 70, true},
                   {kInterpretation, 50, true}, {kComfortStation, 45, true}, {kCampsites, 20, true},
                   {kSkiing, 25, snow}, {kSwimming, 25, water}, {kPlayground, 10, true}});
    case kOutdoorRecreation:
      return roll({{kCampsites, 92, true}, {kPicnicSites, 95, true}, {kSwimming, 90, water}, {kHikingTrails, 55, true},
                   {kViewingPoint, 20, true}, {kPlayground, 85, true}, {kSewageDumping, 80, true},
                   {kBoatLaunch, 80, water}, {kInterpretation, 30, true}, {kComfortStation, 92, true},
                   {kSkiing, 25, snow}, {kHookups, 70, true}});
    default:
      return roll({{kCampsites, 85, true}, {kPicnicSites, 60, true}, {kSwimming, 65, water}, {kHikingTrails, 85, true},
                   {kViewingPoint, 40, true}, {kPlayground, 30, true}, {kSewageDumping, 40, true},
                   {kBoatLaunch, 55, water}, {kInterpretation, 70, true}, {kComfortStation, 60, true},
                   {kSkiing, 45, snow}, {kHookups, 25, true}});
  }
}

/// The park's name: its word and, mostly, a feature of the ground it lies
/// on ("Lake ...", "... Falls", "... Hills").
std::string choose_name(std::string_view word, int park_class, const Surroundings& s, Random& random) {
  auto pick = [&](std::initializer_list<std::string_view> patterns) {
    const std::string_view pattern = *(patterns.begin() + random.below(static_cast<int>(patterns.size())));
    std::string name(pattern);
    name.replace(name.find('*'), 1, word);
    return name;
  };
  if (random.chance(15)) return std::string(word);
  if (s.in_caldoren) return pick({"* Woods", "* Lake", "* Hills", "* Valley"});
  if (s.on_island) return pick({"* Island", "* Isles"});
  const bool wild = park_class == kWilderness, scenic = park_class == kScenicAttraction;
  // Not every park by the water is named after it.
  if (s.by_sea && random.chance(80)) {
    if (wild) return pick({"* Coast", "* Headland", "* Shoals"});
    if (scenic) return pick({"Cape *", "* Point", "* Bluffs"});
    if (park_class == kOutdoorRecreation) return pick({"* Beach", "* Sands", "* Bay"});
    return pick({"* Bay", "* Cove", "* Shore"});
  }
  if (s.by_lake && random.chance(70)) {
    if (wild) return pick({"* Lakes", "* Waters"});
    if (scenic) return pick({"* Narrows", "Lake *"});
    return pick({"Lake *", "* Lake", "* Lakes"});
  }
  if (s.by_river && random.chance(80)) {
    if (scenic) return pick({"* Falls", "* Gorge", "* Rapids"});
    if (wild) return pick({"* Headwaters", "* Creek"});
    return pick({"* River", "* Valley", "* Creek"});
  }
  if (s.height >= kHillsTop) return scenic ? pick({"Mount *", "* Peak"}) : pick({"* Highlands", "* Ridge"});
  if (s.height >= kMeadowTop) return pick({"* Hills", "* Uplands", "* Ridge"});
  if (s.forest > 40) return s.pines ? pick({"* Pines", "* Forest"}) : pick({"* Woods", "* Forest"});
  if (wild) return pick({"* Bog", "* Fen", "* Barrens"});
  return pick({"* Meadows", "* Plains", "*"});
}

std::vector<Park> make_parks(const Picture& picture, const Terrain& terrain) {
  const auto dots = place_dots(picture, terrain, kParkCount - kCaldorenParks);
  const std::vector<int> area = land_area(terrain);
  std::vector<Park> parks(kParkCount);
  std::vector<Surroundings> around(kParkCount);
  for (std::size_t i = 0; i < dots.size(); ++i) {
    parks[i].map_x = dots[i][0];
    parks[i].map_y = dots[i][1];
    around[i] = look_around(picture, terrain, dots[i][0], dots[i][1]);
    around[i].on_island = area[index_of(dots[i][0] + 2, dots[i][1] + 2)] < 2500;
  }
  // Caldoren's parks lie off the map: a reserve, a natural environment
  // park and a recreation park by the water.
  constexpr std::array<int, kCaldorenParks> kCaldorenClasses{kWilderness, kNaturalEnvironment, kOutdoorRecreation};
  for (int n = 0; n < kCaldorenParks; ++n) {
    const std::size_t i = dots.size() + static_cast<std::size_t>(n);
    around[i].in_caldoren = true;
    around[i].by_lake = true;
    parks[i].park_class = kCaldorenClasses[n];
  }
  assign_classes(parks, around);

  std::vector<std::string_view> words(kNameWords.begin(), kNameWords.end());
  Random shuffle(kSeed + 101u);
  for (std::size_t i = words.size() - 1; i > 0; --i) {
    std::swap(words[i], words[static_cast<std::size_t>(shuffle.below(static_cast<int>(i + 1)))]);
  }
  for (std::size_t i = 0; i < parks.size(); ++i) {
    Random random(kSeed + 1000u * static_cast<std::uint32_t>(i + 1));
    parks[i].services = choose_services(parks[i].park_class, around[i], random);
    parks[i].name = choose_name(words[i], parks[i].park_class, around[i], random);
  }

  // The remotest reserve offers nothing at all.
  int remotest = -1;
  for (std::size_t i = 0; i < dots.size(); ++i) {
    if (parks[i].park_class == kWilderness && (remotest < 0 || around[i].sea_steps > around[remotest].sea_steps)) {
      remotest = static_cast<int>(i);
    }
  }
  parks[remotest].services = 0;

  // One name holds a comma, so the file has to quote it: the first
  // recreation park on the sea coast is a beach on one of its shores.
  for (std::size_t i = 0; i < dots.size(); ++i) {
    if (parks[i].park_class == kOutdoorRecreation && around[i].by_sea && !around[i].on_island) {
      parks[i].name = std::string(words[i]) + " Beach, " + (parks[i].map_x < kWidth / 2 ? "West" : "East") + " Shore";
      break;
    }
  }

  std::sort(parks.begin(), parks.end(), [](const Park& a, const Park& b) { return a.name < b.name; });
  return parks;
}

/// What the guide relies on; a failure means the generator needs mending.
bool check_parks(const std::vector<Park>& parks) {
  bool good = true;
  auto fail = [&](const std::string& message) {
    std::fprintf(stderr, "make_guide_data: %s\n", message.c_str());
    good = false;
  };
  for (std::size_t i = 0; i < parks.size(); ++i) {
    if (parks[i].name.size() > 38) fail("name too long: " + parks[i].name);
    if (i > 0 && !(parks[i - 1].name < parks[i].name)) fail("names not strictly ascending at " + parks[i].name);
    for (std::size_t j = 0; j < i; ++j) {
      const bool apart = std::abs(parks[i].map_x - parks[j].map_x) >= kDotSize ||
                         std::abs(parks[i].map_y - parks[j].map_y) >= kDotSize;
      const bool caldoren = parks[i].map_x == 0 && parks[i].map_y == 0;
      if (!apart && !caldoren) fail("dots overlap: " + parks[i].name + " and " + parks[j].name);
    }
  }
  for (int service = 1; service <= 2048; service *= 2) {
    const auto offering = std::count_if(parks.begin(), parks.end(), [&](const Park& p) { return p.services & service; });
    if (offering < 4) fail("too few parks offer service " + std::to_string(service));
  }
  return good;
}

std::string park_file(const std::vector<Park>& parks) {
  std::string text;
  for (const Park& park : parks) {
    const bool quoted = park.name.find(',') != std::string::npos;
    text += quoted ? '"' + park.name + '"' : park.name;
    text += "\r\n" + std::to_string(park.park_class) + ',' + std::to_string(park.services) + "\r\n";
    text += std::to_string(park.map_x) + ',' + std::to_string(park.map_y) + "\r\n";
  }
  return text + "{{END}}\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_guide_data OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);

  const Terrain terrain = make_terrain();
  const Picture picture = draw_map(terrain);

  const std::vector<Park> parks = make_parks(picture, terrain);
  if (!check_parks(parks)) return 1;

  std::ofstream list(folder / "KSTVPARK.DAT", std::ios::binary);
  list << park_file(parks);

  std::ofstream pic(folder / "KSTVMAP.PIC", std::ios::binary);
  const std::array<char, 7> header{'\xFD', '\x00', '\xA0', '\x00', '\x00', '\x00', '\xFA'};
  pic.write(header.data(), header.size());
  pic.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));

  std::ofstream dat(folder / "KSTVMAP.DAT", std::ios::binary);
  for (const auto& colour : make_palette()) {
    dat << colour[0] << ',' << colour[1] << ',' << colour[2] << "\r\n";
  }
  list.close();
  pic.close();
  dat.close();
  if (!list || !pic || !dat) {
    std::fprintf(stderr, "make_guide_data: cannot write into %s\n", folder.string().c_str());
    return 1;
  }
  return 0;
}
