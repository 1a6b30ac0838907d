#include "host/terminal/picture_formats.h"

#include <glib.h>
#include <png.h>
#include <sixel.h>
#include <zlib.h>

#include <array>
#include <stdexcept>
#include <string_view>

namespace kpg {
namespace {

std::string base64(std::string_view bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

std::string deflate(std::string_view bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not compress the picture");
  }
  out.resize(size);
  return out;
}

int append_sixel(char* data, int size, void* target) {
  static_cast<std::string*>(target)->append(data, static_cast<std::size_t>(size));
  return size;
}

void append_png(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

/// The indexed picture as a PNG file with an 8-bit palette.
std::string png_file(const IndexedImage& image) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the picture");
  }
  png_set_write_fn(png, &out, append_png, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 256> palette{};
  for (std::size_t index = 0; index < palette.size(); ++index)
    palette[index] = {image.palette[index].red, image.palette[index].green, image.palette[index].blue};
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.pixels.data() + static_cast<std::ptrdiff_t>(y) * image.width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

std::string sixel_image(const IndexedImage& image) {
  // The used indexes, renumbered from 0 in order of first use, so that the
  // registers defined are exactly those drawn with.
  std::array<int, 256> slot;
  slot.fill(-1);
  std::vector<unsigned char> palette;
  std::vector<unsigned char> pixels(image.pixels.size());
  int used = 0;
  for (std::size_t at = 0; at < image.pixels.size(); ++at) {
    int& own = slot[image.pixels[at]];
    if (own < 0) {
      own = used++;
      const Rgb8 colour = image.palette[image.pixels[at]];
      palette.insert(palette.end(), {colour.red, colour.green, colour.blue});
    }
    pixels[at] = static_cast<unsigned char>(own);
  }
  // libsixel wants room for at least two registers.
  while (palette.size() < 6) palette.push_back(0);
  std::string out;
  sixel_dither_t* dither = nullptr;
  sixel_output_t* output = nullptr;
  if (SIXEL_FAILED(sixel_dither_new(&dither, std::max(used, 2), nullptr)) ||
      SIXEL_FAILED(sixel_output_new(&output, append_sixel, &out, nullptr))) {
    if (dither) sixel_dither_unref(dither);
    throw std::runtime_error("libsixel could not start an image");
  }
  // Runs longer than 255 pixels in one repeat, which every sixel terminal
  // of today reads.
  sixel_output_set_gri_arg_limit(output, 0);
  sixel_dither_set_palette(dither, palette.data());
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  const SIXELSTATUS status = sixel_encode(pixels.data(), image.width, image.height, 8, dither, output);
  sixel_output_unref(output);
  sixel_dither_unref(dither);
  if (SIXEL_FAILED(status)) throw std::runtime_error("libsixel could not encode the picture");
  return out;
}

std::string kitty_image(const IndexedImage& image, int columns, int rows) {
  std::string rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (std::uint8_t index : image.pixels) {
    const Rgb8 colour = image.palette[index];
    rgb += static_cast<char>(colour.red), rgb += static_cast<char>(colour.green), rgb += static_cast<char>(colour.blue);
  }
  const std::string payload = base64(deflate(rgb));
  // The protocol takes at most 4096 bytes of payload in one sequence. The
  // image lies under the text (z=-1), so that text printed over the picture,
  // the fatal report, can be read.
  constexpr std::size_t kChunk = 4096;
  std::string out;
  out.reserve(payload.size() + payload.size() / kChunk * 16 + 80);
  for (std::size_t at = 0; at < payload.size() || at == 0; at += kChunk) {
    const bool last = at + kChunk >= payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=24,o=z,s=" + std::to_string(image.width) + ",v=" + std::to_string(image.height) +
             ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",C=1,q=2,z=-1,";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, kChunk);
    out += "\x1b\\";
  }
  return out;
}

std::string iterm_image(const IndexedImage& image, int columns, int rows) {
  const std::string file = png_file(image);
  return "\x1b]1337;File=inline=1;size=" + std::to_string(file.size()) + ";width=" + std::to_string(columns) +
         ";height=" + std::to_string(rows) + ";preserveAspectRatio=0:" + base64(file) + "\a";
}

}  // namespace kpg
