// make_icons OUTPUT_FOLDER SIZE...
//
// Writes the guide's icon as OUTPUT_FOLDER/SIZExSIZE/apps/parkguide.png for
// each size, the layout of an icon theme. The build runs it for the sizes
// it installs.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/guide_icon.h"

namespace {

// The icon's bytes go to libpng unconverted, since Image already holds what PNG_FORMAT_RGBA means:
// four bytes a pixel in that order, alpha not premultiplied.
bool write_png(const std::filesystem::path& file, const kpg::guide_icon::Image& icon) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(icon.size);
  image.height = static_cast<png_uint_32>(icon.size);
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 tells libpng the rows are packed without padding, size * 4 bytes each.
  const bool written = png_image_write_to_file(&image, file.c_str(), 0, icon.rgba.data(), 0, nullptr) != 0;
  if (!written) std::fprintf(stderr, "make_icons: %s: %s\n", file.c_str(), image.message);
  png_image_free(&image);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icons OUTPUT_FOLDER SIZE...\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    // Text without a leading number gives 0, which the range check rejects before draw() could
    // throw; icons for earlier arguments stay written.
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024) {
      std::fprintf(stderr, "make_icons: no icon of size %d\n", size);
      return 2;
    }
    const std::string square = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path apps = folder / square / "apps";
    // With an error code this call doesn't throw; if the folder is missing, write_png fails and
    // reports it.
    std::error_code error;
    std::filesystem::create_directories(apps, error);
    if (!write_png(apps / "parkguide.png", kpg::guide_icon::draw(size))) return 1;
  }
  return 0;
}
