// The window's own pixels: the adapter's picture scaled into the window at
// the shown area (host/pixels/shown_area.h), centred on black.
#pragma once

#include <cstdint>
#include <vector>

#include "host/pixels/screen_image.h"
#include "host/pixels/shown_area.h"

namespace kpg {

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
