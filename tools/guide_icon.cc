#include "tools/guide_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "tools/province_map.h"
#include "tools/province_terrain.h"

namespace kpg::guide_icon {
namespace {

namespace data = kpg::guide_data;

// The part of the map the tile shows, in map pixels: the western lobe with
// the sea around it, the lakes and the northern hills, clear of the
// lettering and the compass.
constexpr double kCropLeft = 52;
constexpr double kCropTop = 22;
constexpr double kCropSize = 148;

// The dot, in tile units (0 .. 1 across), on dry land in the crop. Small
// icons get a larger dot, so that it stays a few pixels across.
constexpr double kDotX = 0.42;
constexpr double kDotY = 0.52;
constexpr double kDotRadius = 0.085;
constexpr double kDotPixels = 2.4;
constexpr double kRingWidth = 0.035;

// The tile's rounded corners and its dark rim, in tile units.
constexpr double kCornerRadius = 0.14;
constexpr double kRimWidth = 0.035;

struct Rgba {
  double r, g, b, a;  // 0 .. 1, straight alpha
};

using MapColours = std::vector<std::array<double, 3>>;

MapColours map_colours() {
  const data::Picture picture = data::draw_map(data::make_terrain());
  const auto palette = data::make_palette();
  MapColours colours(picture.size());
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const auto& six_bit = palette[picture[i]];
    for (int c = 0; c < 3; ++c) colours[i][c] = six_bit[c] / 63.0;
  }
  return colours;
}

// How far (u, v) lies inside the rounded square; negative outside.
double inside_tile(double u, double v) {
  const double du = std::max(std::abs(u - 0.5) - (0.5 - kCornerRadius), 0.0);
  const double dv = std::max(std::abs(v - 0.5) - (0.5 - kCornerRadius), 0.0);
  const double corner = kCornerRadius - std::hypot(du, dv);
  return std::min({corner, u, 1 - u, v, 1 - v});
}

Rgba colour_at(const MapColours& map, double dot_radius, double u, double v) {
  const double depth = inside_tile(u, v);
  if (depth < 0) return {0, 0, 0, 0};
  if (depth < kRimWidth) return {0.08, 0.10, 0.16, 1};
  const double from_dot = std::hypot(u - kDotX, v - kDotY);
  if (from_dot < dot_radius) return {1, 0, 0, 1};
  if (from_dot < dot_radius + kRingWidth) return {1, 1, 1, 1};
  const int x = std::clamp(static_cast<int>(kCropLeft + u * kCropSize), 0, data::kWidth - 1);
  const int y = std::clamp(static_cast<int>(kCropTop + v * kCropSize), 0, data::kHeight - 1);
  const auto& rgb = map[static_cast<std::size_t>(data::index_of(x, y))];
  return {rgb[0], rgb[1], rgb[2], 1};
}

std::uint8_t to_byte(double value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

}  // namespace

Image draw(int size) {
  if (size < 1 || size > 1024) throw std::invalid_argument("icon size out of range");
  const MapColours map = map_colours();
  const double dot_radius = std::max(kDotRadius, kDotPixels / size);
  // Each pixel averages a grid of samples, so edges and the dot are smooth
  // at every size and the map is averaged where the icon is small.
  constexpr int kSamples = 8;
  Image image{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Rgba sum{0, 0, 0, 0};  // premultiplied
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double u = (px + (sx + 0.5) / kSamples) / size;
          const double v = (py + (sy + 0.5) / kSamples) / size;
          const Rgba c = colour_at(map, dot_radius, u, v);
          sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
        }
      }
      const double alpha = sum.a / (kSamples * kSamples);
      std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(py) * size + px) * 4];
      if (sum.a > 0) {
        out[0] = to_byte(sum.r / sum.a);
        out[1] = to_byte(sum.g / sum.a);
        out[2] = to_byte(sum.b / sum.a);
      }
      out[3] = to_byte(alpha);
    }
  }
  return image;
}

}  // namespace kpg::guide_icon
