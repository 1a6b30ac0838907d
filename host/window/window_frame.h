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

#include "host/pixels/screen_image.h"

namespace kpg {

/// Where a picture of `image_width` x `image_height` dots appears in a
/// window of the given size: whole window pixels a dot across and a line
/// down, nearest to 4:3, centred. A picture larger than a window that
/// holds the smallest text screen (640 x 350) is shown at one pixel a dot
/// and a line, centred and clipped (the area then reaches beyond the
/// window); only in a window smaller still is it scaled by a fraction, to
/// the largest 4:3 that fits.
PixelRect shown_area(int image_width, int image_height, int window_width, int window_height);

class WindowFrame {
 public:
  /// A new size: all black, nothing of the picture shown, in pixels the
  /// frame keeps itself.
  void resize(int width, int height);
  /// The same in pixels the caller keeps (a window's own surface, so that
  /// the picture is not kept twice): `row_pixels` (at least `width`) from
  /// the start of one row to the next. They must outlive the frame's use.
  void resize(int width, int height, std::uint32_t* pixels, int row_pixels);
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
  std::uint32_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * row_pixels_ + static_cast<std::size_t>(x)]; }
  Rgb8 rgb(int x, int y) const { return unpack_rgb(pixel(x, y)); }
  /// The window pixel rows that show picture line `line` (first, one past
  /// the last), and likewise the columns of picture dot `dot`.
  std::pair<int, int> rows_of_line(int line) const;
  std::pair<int, int> columns_of_dot(int dot) const;
  /// 0x00RRGGBB pixels, `row_pixels()` from one row's start to the next.
  std::uint32_t* data() { return pixels_; }
  int row_pixels() const { return static_cast<int>(row_pixels_); }

 private:
  void take(int width, int height, std::uint32_t* pixels, int row_pixels);
  /// Every pixel black.
  void clear();

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> own_pixels_;
  std::uint32_t* pixels_ = nullptr;
  std::size_t row_pixels_ = 0;
  int image_width_ = 0;
  int image_height_ = 0;
  PixelRect area_;
  std::vector<int> source_column_;  ///< picture dot of each column of the area
};

}  // namespace kpg
