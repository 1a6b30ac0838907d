// The province's ground: heights from seeded noise over a broad land mass,
// the sea, lakes in the hollows and rivers where enough water gathers.
//
// Pixels are 0-based, x 0..319 left to right and y 0..199 top to bottom,
// the layout of the map picture; every per-pixel table is indexed by
// index_of(x, y).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/guide_noise.h"

namespace kpg::guide_data {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr int kPixels = kWidth * kHeight;

inline int index_of(int x, int y) { return y * kWidth + x; }
inline bool inside(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }

/// The one seed everything is drawn from; change it and the whole map and
/// park list change.
inline constexpr std::uint32_t kSeed = 0x4B535456u;

// Where the province's name is lettered (top-left pixel); kept open sea.
inline constexpr int kTitleX = 12;
inline constexpr int kTitleY = 176;
inline constexpr int kTitleScale = 2;
inline constexpr int kTitlePitch = 13;  // pixels from one letter to the next
inline constexpr std::string_view kTitle = "KESTOVARRIEN";
inline constexpr int kTitleWidth = static_cast<int>(kTitle.size()) * kTitlePitch - (kTitlePitch - 5 * kTitleScale);
inline constexpr int kTitleHeight = 7 * kTitleScale;
// The compass needle's centre; it is 25 pixels tall with its N above it.
inline constexpr int kCompassX = 30;
inline constexpr int kCompassY = 38;

/// How far (x, y) lies outside the box, in pixels; 0 inside it.
inline int outside_box(int x, int y, int left, int top, int width, int height) {
  return std::max({left - x, x - (left + width - 1), top - y, y - (top + height - 1), 0});
}

/// Height above sea level in arbitrary units (the sea is 0 or below): noise
/// over a broad mass that fills the north and east and ends in coasts to
/// the west and south, with a gulf cut into the south coast and the sea
/// kept open where the lettering goes.
inline int ground_height(int x, int y) {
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

  // The name, the compass and a margin round them fall away into the sea.
  const int margin = std::min(outside_box(x, y, kTitleX - 8, kTitleY - 10, kTitleWidth + 16, kTitleHeight + 18),
                              outside_box(x, y, kCompassX - 12, kCompassY - 24, 25, 40));
  if (margin < 16) height -= (16 - margin) * 4000;
  return static_cast<int>(height);
}

/// The ground, one entry a pixel. Lakes and rivers lie on land.
struct Terrain {
  std::vector<int> height = std::vector<int>(kPixels);  // ground_height, at least 1 on land
  std::vector<bool> land = std::vector<bool>(kPixels);
  std::vector<bool> lake = std::vector<bool>(kPixels);
  std::vector<bool> river = std::vector<bool>(kPixels);
  /// Steps (4-connected, at most 64) to the nearest sea; 0 at sea.
  std::vector<int> sea_distance = std::vector<int>(kPixels);
  /// Distance to the nearest land in fifths of a pixel; 0 on land.
  std::vector<int> land_distance = std::vector<int>(kPixels);
};

inline constexpr std::array<std::array<int, 2>, 8> kNeighbours8{
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
inline constexpr std::array<std::array<int, 2>, 4> kNeighbours4{{{0, -1}, {-1, 0}, {1, 0}, {0, 1}}};

/// Steps from each pixel to the nearest pixel for which `source` holds
/// (4-connected), capped at `cap`.
inline std::vector<int> distance_from(const std::vector<bool>& source, int cap) {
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
inline std::vector<int> round_distance_from(const std::vector<bool>& source) {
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
inline std::vector<std::vector<int>> components(const std::vector<bool>& mask) {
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
inline void add_water(Terrain& terrain) {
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

/// The whole ground of the map, the same on every run.
inline Terrain make_terrain() {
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

}  // namespace kpg::guide_data
