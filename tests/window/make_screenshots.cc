// make_screenshots FOLDER
//
// Writes FOLDER/list.png and FOLDER/map.png: the guide on the bundled data,
// at the list and at the first park's map, as the window shows them at one
// multiple. Made as the window tests make their pictures: the program run
// on the headless host with scripted keys, its screen presented in a window
// on SDL's offscreen driver, and the window's pixels read back. The README
// shows the two files.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/guide.h"
#include "tests/support/scenario.h"
#include "tests/window/window_test_support.h"

namespace {

namespace fs = std::filesystem;

// The picture inside the window's black bands, as an RGB PNG.
bool write_png(const kpg::WindowFrame& frame, const fs::path& path) {
  const kpg::PixelRect area = frame.area();
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<std::size_t>(area.width * area.height * 3));
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x) {
      const kpg::Rgb8 colour = frame.rgb(x, y);
      rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(area.width);
  image.height = static_cast<png_uint_32>(area.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// The guide on the bundled data after `keys`, stopped at its next key wait,
// in a window of 720 x 540.
bool screenshot(const std::string& keys, const fs::path& path) {
  kpg::testing::Scenario scenario;
  const fs::path data = fs::path(KPG_SOURCE_DIR) / "data";
  std::ifstream parks(data / kpg::kParkFile, std::ios::binary);
  scenario.write(kpg::kParkFile, std::string(std::istreambuf_iterator<char>(parks), {}));
  scenario.copy_bundled_map();
  scenario.host.type(keys);
  scenario.run();
  std::vector<kpg::testing::RecordingTones::Tone> tones;
  const auto host = kpg::testing::offscreen_window(720, 540, tones);
  host->present(scenario.console().view());
  return write_png(host->frame(), path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_screenshots FOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  for (const auto& [keys, name] : {std::pair{"x", "list.png"}, std::pair{"x<ret>M", "map.png"}}) {
    if (!screenshot(keys, folder / name)) {
      std::fprintf(stderr, "make_screenshots: cannot write %s\n", (folder / name).c_str());
      return 1;
    }
  }
  return 0;
}
