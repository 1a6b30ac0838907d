// The sixel encoder, through libsixel; built into the sixel module
// (sixel.so) with its entry.
#include <sixel.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "host/terminal/picture_formats.h"
#include "host/modules/module_export.h"
#include "host/terminal/picture_modules.h"

namespace kpg {
namespace {

int append_sixel(char* data, int size, void* target) {
  static_cast<std::string*>(target)->append(data, static_cast<std::size_t>(size));
  return size;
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

}  // namespace kpg

namespace kpg {
namespace {

void encode(const IndexedImage& image, std::string& out) { out += sixel_image(image); }

}  // namespace
}  // namespace kpg

KPG_MODULE_EXPORT(kpg::kSixelModule, kpg::encode);
