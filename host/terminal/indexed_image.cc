/*
 * Takes a snapshot of the graphics screen as palette indexes and resizes it by picking pixels,
 * never mixing them. small_features() finds the boxes of rarely used indexes and keeps those that
 * stands_out() accepts; widen_features() then repaints them larger in place. Feature bounds are in
 * the coordinates of the picture they were found in, so widening belongs before scale_nearest(),
 * on that same picture.
 */
#include "host/terminal/indexed_image.h"

#include <algorithm>

#include "graphics/graphics_screen.h"

namespace kpg {
namespace {

/// How far a feature's colour must be from the mean of the pixels around
/// it (squared RGB distance): far enough that a shade of the ground around
/// it does not count, near enough that any marker in a plain colour does.
constexpr int kMinContrast = 128 * 128;

int squared_distance(Rgb8 a, int red, int green, int blue) {
  return (a.red - red) * (a.red - red) + (a.green - green) * (a.green - green) + (a.blue - blue) * (a.blue - blue);
}

// Averages the ring one pixel wide around the feature's box, leaving out places beyond the
// picture's edge, and compares that mean with the feature's own colour. With no ring pixel to
// compare against, the feature does not count.
bool stands_out(const IndexedImage& image, const SmallFeature& feature) {
  long long red = 0, green = 0, blue = 0, count = 0;
  auto add = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || image.at(x, y) == feature.index) return;
    const Rgb8 colour = image.rgb(x, y);
    red += colour.red, green += colour.green, blue += colour.blue, ++count;
  };
  // The rows above and below include the corners and the side columns leave them out, so each ring
  // pixel is added once: 8 for a one-pixel feature.
  for (int x = feature.left - 1; x <= feature.right + 1; ++x) add(x, feature.top - 1), add(x, feature.bottom + 1);
  for (int y = feature.top; y <= feature.bottom; ++y) add(feature.left - 1, y), add(feature.right + 1, y);
  if (count == 0) return false;
  // On black, a grey of 64 gives 3 * 64 * 64 = 12288 and fails; pure red at 255 gives 65025 and
  // passes.
  return squared_distance(image.palette[feature.index], static_cast<int>(red / count), static_cast<int>(green / count),
                          static_cast<int>(blue / count)) >= kMinContrast;
}

}  // namespace

IndexedImage image_of(const GraphicsScreen& screen) {
  IndexedImage image;
  image.width = GraphicsScreen::kWidth;
  image.height = GraphicsScreen::kHeight;
  const auto& frame = screen.frame_buffer();
  image.pixels.assign(frame.begin(), frame.begin() + image.width * image.height);
  for (std::size_t index = 0; index < image.palette.size(); ++index)
    image.palette[index] = register_colour(screen.registers()[index]);
  return image;
}

IndexedImage scale_nearest(const IndexedImage& image, int width, int height) {
  IndexedImage scaled;
  scaled.width = std::max(width, 1);
  scaled.height = std::max(height, 1);
  scaled.palette = image.palette;
  scaled.pixels.resize(static_cast<std::size_t>(scaled.width) * static_cast<std::size_t>(scaled.height));
  std::vector<int> source_x(static_cast<std::size_t>(scaled.width));
  // From 320 to 80 columns this picks 0, 4, 8 up to 316; enlarging repeats columns instead. The
  // list is worked out once and serves every row.
  for (int x = 0; x < scaled.width; ++x) source_x[static_cast<std::size_t>(x)] = x * image.width / scaled.width;
  auto out = scaled.pixels.begin();
  for (int y = 0; y < scaled.height; ++y) {
    const std::uint8_t* row = image.pixels.data() + static_cast<std::ptrdiff_t>(y * image.height / scaled.height) * image.width;
    for (int x : source_x) *out++ = row[x];
  }
  return scaled;
}

std::vector<SmallFeature> small_features(const IndexedImage& image) {
  struct Bounds {
    // Inverted bounds, so the first pixel sets all four; right stays -1 for an index that never
    // occurs.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  };
  std::array<Bounds, 256> bounds{};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      Bounds& b = bounds[image.at(x, y)];
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
    }
  }
  std::vector<SmallFeature> features;
  for (std::size_t index = 0; index < bounds.size(); ++index) {
    const Bounds& b = bounds[index];
    // Bounds are inclusive, so a difference of 7 is 8 pixels and still fits. Without the first
    // test, unused indexes would pass as tiny boxes.
    if (b.right < 0 || b.right - b.left >= kMaxFeatureSide || b.bottom - b.top >= kMaxFeatureSide) continue;
    const SmallFeature feature{static_cast<std::uint8_t>(index), b.left, b.top, b.right, b.bottom};
    if (stands_out(image, feature)) features.push_back(feature);
  }
  return features;
}

void widen_features(IndexedImage& image, const std::vector<SmallFeature>& features, int size_x, int size_y) {
  if (size_x <= 1 && size_y <= 1) return;
  // Pixels are looked up in an untouched copy; otherwise freshly painted ones would be widened in
  // turn, and a feature painted over by an earlier one would be lost.
  const IndexedImage source = image;
  for (const SmallFeature& feature : features) {
    for (int y = feature.top; y <= feature.bottom; ++y) {
      for (int x = feature.left; x <= feature.right; ++x) {
        if (source.at(x, y) != feature.index) continue;
        // For size 4 at x = 10 this covers 8 to 11. The block is clipped at the picture's edges,
        // and where blocks overlap the later feature wins.
        for (int v = std::max(0, y - size_y / 2); v < std::min(image.height, y - size_y / 2 + size_y); ++v)
          for (int u = std::max(0, x - size_x / 2); u < std::min(image.width, x - size_x / 2 + size_x); ++u)
            image.pixels[static_cast<std::size_t>(v * image.width + u)] = feature.index;
      }
    }
  }
}

}  // namespace kpg
