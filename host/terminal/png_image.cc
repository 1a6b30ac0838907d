// The PNG file of iTerm2's protocol, through libpng; built into the png
// module (png.so) with its entry.
#include <png.h>

#include <array>
#include <stdexcept>

#include "host/terminal/picture_formats.h"
#include "host/modules/module_export.h"
#include "host/terminal/picture_modules.h"

namespace kpg {
namespace {

// The io pointer is the string png_file gave to png_set_write_fn; libpng calls this repeatedly, so
// the pieces are appended in order.
void append_png(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

}  // namespace

std::string png_file(const IndexedImage& image) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // An error in a later libpng call jumps back here with a nonzero result, and so ends in the
  // throw below. `info` is tested first, since png_jmpbuf needs a png that was created.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the picture");
  }
  png_set_write_fn(png, &out, append_png, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // All 256 entries are written, used or not, so any 8-bit pixel has a colour.
  std::array<png_color, 256> palette{};
  for (std::size_t index = 0; index < palette.size(); ++index)
    palette[index] = {image.palette[index].red, image.palette[index].green, image.palette[index].blue};
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  // Rows follow each other without padding, one byte a pixel: at width 320, row 2 starts at byte
  // 640. The cast widens before the multiplication.
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.pixels.data() + static_cast<std::ptrdiff_t>(y) * image.width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace kpg

namespace kpg {
namespace {

// Appends only once png_file has returned, so a throw adds nothing to `out`.
void encode(const IndexedImage& image, std::string& out) { out += png_file(image); }

}  // namespace
}  // namespace kpg

KPG_MODULE_EXPORT(kpg::kPngModule, kpg::encode);
