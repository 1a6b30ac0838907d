// The picture the display adapter scans out, before the monitor scales it:
// 720 x 400 for 25 text rows (9 x 16 cells), 640 x 350 for 43 rows (8 x 8
// cells, the last 6 lines below the text), 320 x 200 in the graphics mode.
//
// Pixels are 0-based from the top-left; each is 0x00RRGGBB.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/pc_colours.h"

namespace kpg {

/// A rectangle of pixels; x, y the top-left, 0-based.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  /// The smallest rectangle holding both (an empty one adds nothing).
  PixelRect united(const PixelRect& other) const {
    if (empty()) return other;
    if (other.empty()) return *this;
    const int left = std::min(x, other.x), top = std::min(y, other.y);
    const int right = std::max(x + width, other.x + other.width);
    const int bottom = std::max(y + height, other.y + other.height);
    return {left, top, right - left, bottom - top};
  }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

inline constexpr std::uint32_t pack_rgb(Rgb8 c) {
  return static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 | c.blue;
}
inline constexpr Rgb8 unpack_rgb(std::uint32_t pixel) {
  return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel)};
}

class ScreenImage {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  /// All pixels black at a new size; nothing happens at the same size.
  void resize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width * height), 0);
  }
  std::uint32_t pixel(int x, int y) const { return pixels_[index(x, y)]; }
  Rgb8 rgb(int x, int y) const { return unpack_rgb(pixel(x, y)); }
  void set(int x, int y, std::uint32_t pixel) { pixels_[index(x, y)] = pixel; }
  std::span<const std::uint32_t> row(int y) const {
    return {pixels_.data() + index(0, y), static_cast<std::size_t>(width_)};
  }
  std::uint32_t* row_data(int y) { return pixels_.data() + index(0, y); }

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace kpg
