// A picture of palette indexes, as the graphics screen holds one, and the
// two ways the terminal host changes its size: nearest-neighbour scaling
// and keeping small features in sight when it shrinks.
//
// Pixels are 0-based, row by row from the top-left; each is an index into
// the picture's own 256-entry palette of 8-bit RGB.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/terminal/colours.h"

namespace kpg {

class GraphicsScreen;

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  ///< width * height indexes
  std::array<Rgb8, 256> palette{};

  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  Rgb8 rgb(int x, int y) const { return palette[at(x, y)]; }
};

/// The graphics screen's 320 x 200 visible pixels, its colour registers
/// as the monitor shows them.
IndexedImage image_of(const GraphicsScreen& screen);

/// The picture at `width` x `height` (each at least 1), each pixel the
/// source pixel under its top-left corner. A filtered scaling would blend
/// every edge into colours the picture never had; this keeps the pixels
/// crisp, as they were on the monitor, and every colour one of the palette.
IndexedImage scale_nearest(const IndexedImage& image, int width, int height);

/// A small feature: every pixel of one index lies in a box of at most
/// kMaxFeatureSide pixels a side, and its colour stands out from the pixels
/// around that box. Such a spot (a marker, a dot) is what a shrunken
/// picture loses first, as the sampling steps over it or a symbol cell
/// averages it away.
struct SmallFeature {
  std::uint8_t index = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  ///< inclusive bounds
};
inline constexpr int kMaxFeatureSide = 8;

/// The small features of `image`, by index.
std::vector<SmallFeature> small_features(const IndexedImage& image);

/// Widens every pixel of each feature to at least `size_x` x `size_y`
/// pixels (centred on it), the footprint of one pixel of the image it will
/// be shrunk to, so that the shrinking cannot step over it.
void widen_features(IndexedImage& image, const std::vector<SmallFeature>& features, int size_x, int size_y);

}  // namespace kpg
