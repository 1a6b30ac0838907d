// The window's own pixels: the adapter's picture scaled as a monitor shows
// it, as near its 4:3 shape as whole pixels allow, centred on black.
//
// Every dot of the picture takes the same whole number of window columns
// (the largest multiple whose 4:3 screen fits the window), and every line
// the same whole number of window rows: the one that brings the picture
// nearest to 4:3, as far as the window's height allows. So a glyph's rows
// are all equally tall, and the 350-, 400- and 200-line pictures come out
// only about 4:3 (a monitor stretched each over the same tube). A window
// too small for even one multiple gets the largest 4:3 area that fits,
// where nothing whole would.
#pragma once

#include <cstdint>
#include <vector>

#include "host/window/screen_image.h"

namespace kpg {

/// Where a picture of `image_width` x `image_height` dots appears in a
/// window of the given size: whole window pixels a dot across and a line
/// down, nearest to 4:3, centred.
PixelRect shown_area(int image_width, int image_height, int window_width, int window_height);

class WindowFrame {
 public:
  /// A new size: all black, nothing of the picture shown.
  void resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  /// Shows the part `changed` of `image` (in the image's pixels); returns
  /// the rectangle of window pixels that changed. A new picture size, or a
  /// new window size since the last call, repaints the whole window.
  PixelRect show(const ScreenImage& image, PixelRect changed);
  /// Repaints the whole window from `image`.
  PixelRect show_all(const ScreenImage& image);

  /// Where the picture is now shown.
  PixelRect area() const { return area_; }
  std::uint32_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
  Rgb8 rgb(int x, int y) const { return unpack_rgb(pixel(x, y)); }
  /// The window pixel rows that show picture line `line` (first, one past
  /// the last), and likewise the columns of picture dot `dot`.
  std::pair<int, int> rows_of_line(int line) const;
  std::pair<int, int> columns_of_dot(int dot) const;
  /// 0x00RRGGBB pixels, `width()` a row.
  std::uint32_t* data() { return pixels_.data(); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
  int image_width_ = 0;
  int image_height_ = 0;
  PixelRect area_;
  std::vector<int> source_column_;  ///< picture dot of each column of the area
};

}  // namespace kpg
