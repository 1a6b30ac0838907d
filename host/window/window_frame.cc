/*
 * Scales a screen image into the window's pixels, each pixel taking the colour of one dot. The
 * pixels are the frame's own or lent by the caller, depending on which resize was called, and
 * either one forgets the last image, so the next show draws everything. After that show redraws
 * just the changed part until the image's size changes, and returns the window rectangle it
 * touched.
 */
#include "host/window/window_frame.h"

#include <algorithm>
#include <cstring>

namespace kpg {
namespace {

// The smallest n with n * denominator >= numerator (both >= 0).
int ceil_div(long long numerator, long long denominator) {
  // Rounds up by adding denominator - 1 first: 7 over 3 is 9 / 3 = 3, while 6 over 3 is 8 / 3 = 2.
  // The denominator must be above zero.
  return static_cast<int>((numerator + denominator - 1) / denominator);
}

}  // namespace

void WindowFrame::resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Fills with zeros, so no clear is needed; the pointer is taken afterwards because assign may
  // move the storage.
  own_pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  take(width, height, own_pixels_.data(), width);
}

void WindowFrame::resize(int width, int height, std::uint32_t* pixels, int row_pixels) {
  // The swap gives the old memory back, which a plain clear of the vector would not. The lent
  // pixels stay the caller's and must outlive their use here.
  std::vector<std::uint32_t>().swap(own_pixels_);
  take(std::max(width, 0), std::max(height, 0), pixels, row_pixels);
  clear();
}

void WindowFrame::take(int width, int height, std::uint32_t* pixels, int row_pixels) {
  width_ = width;
  height_ = height;
  pixels_ = pixels;
  row_pixels_ = static_cast<std::size_t>(std::max(row_pixels, width));
  // A zero image size makes the next show of a real image go through show_all, and makes the line
  // and dot lookups return an empty range.
  image_width_ = image_height_ = 0;
  area_ = {};
}

void WindowFrame::clear() {
  for (int y = 0; y < height_; ++y) std::fill_n(pixels_ + static_cast<std::size_t>(y) * row_pixels_, width_, 0u);
}

std::pair<int, int> WindowFrame::rows_of_line(int line) const {
  if (image_height_ == 0) return {0, 0};
  return {area_.y + ceil_div(1LL * line * area_.height, image_height_),
          area_.y + ceil_div(1LL * (line + 1) * area_.height, image_height_)};
}

std::pair<int, int> WindowFrame::columns_of_dot(int dot) const {
  if (image_width_ == 0) return {0, 0};
  return {area_.x + ceil_div(1LL * dot * area_.width, image_width_),
          area_.x + ceil_div(1LL * (dot + 1) * area_.width, image_width_)};
}

PixelRect WindowFrame::show_all(const ScreenImage& image) {
  clear();
  // The size must be stored before show is called below, or show would find a mismatch and call
  // back here without end.
  image_width_ = image.width();
  image_height_ = image.height();
  area_ = shown_area(image.width(), image.height(), width_, height_);
  // The dot for each area column is the same in every row, so it is worked out once: with 640 dots
  // over 960 columns, columns 0 to 3 show dots 0, 0, 1 and 2.
  source_column_.resize(static_cast<std::size_t>(area_.width));
  for (int x = 0; x < area_.width; ++x)
    source_column_[static_cast<std::size_t>(x)] = static_cast<int>(1LL * x * image_width_ / area_.width);
  show(image, {0, 0, image.width(), image.height()});
  // The whole window, since the clear touched the margins too.
  return {0, 0, width_, height_};
}

PixelRect WindowFrame::show(const ScreenImage& image, PixelRect changed) {
  if (image.width() != image_width_ || image.height() != image_height_) return show_all(image);
  if (changed.empty() || area_.empty()) return {};
  // Area pixel x shows dot x * W / w; the first that shows dot d or later
  // is therefore ceil(d * w / W).
  // An area wider or taller than the window is clipped to it.
  const int x0 = std::max(ceil_div(1LL * changed.x * area_.width, image_width_), -area_.x);
  const int x1 = std::min(ceil_div(1LL * (changed.x + changed.width) * area_.width, image_width_), width_ - area_.x);
  const int y0 = std::max(ceil_div(1LL * changed.y * area_.height, image_height_), -area_.y);
  const int y1 = std::min(ceil_div(1LL * (changed.y + changed.height) * area_.height, image_height_), height_ - area_.y);
  // Nothing is left when the change lies outside the window, or when a shrunken area skips the
  // changed dots.
  if (x0 >= x1 || y0 >= y1) return {};
  // Matches no line, so the first row is read from the image and never copied from a row above y0
  // that this call did not draw.
  int previous_line = -1;
  for (int y = y0; y < y1; ++y) {
    const int line = static_cast<int>(1LL * y * image_height_ / area_.height);
    std::uint32_t* out = pixels_ + static_cast<std::size_t>(area_.y + y) * row_pixels_ + static_cast<std::size_t>(area_.x);
    // An enlarged line fills several rows; the later ones copy the row just drawn, over the same
    // columns.
    if (line == previous_line) {
      std::memcpy(out + x0, out - row_pixels_ + x0, static_cast<std::size_t>(x1 - x0) * sizeof *out);
      continue;
    }
    previous_line = line;
    const std::span<const std::uint32_t> in = image.row(line);
    for (int x = x0; x < x1; ++x) out[x] = in[static_cast<std::size_t>(source_column_[static_cast<std::size_t>(x)])];
  }
  return {area_.x + x0, area_.y + y0, x1 - x0, y1 - y0};
}

}  // namespace kpg
