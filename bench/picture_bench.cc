// Times TerminalPicture::render for the bundled map with a park's dot, as
// the map view leaves the graphics screen, and prints the time and the size
// of the bytes for symbols and for sixel at 80 x 43 cells.
//
//   picture_bench [data folder] [dot x] [dot y]
//
// Without KSTVMAP.DAT and KSTVMAP.PIC in the folder (default: data) a
// generated picture of 256 colour bands stands in for the map.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "datafile/field_reader.h"
#include "graphics/graphics_screen.h"
#include "host/terminal/terminal_picture.h"

namespace {

using kpg::GraphicsScreen;

// Both files are looked for before the screen is touched, so a false return leaves it as it was
// for draw_bands. Failures after that point don't return false.
bool load_map(GraphicsScreen& screen, const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder / "KSTVMAP.DAT") || !std::filesystem::exists(folder / "KSTVMAP.PIC")) {
    return false;
  }
  kpg::FieldReader file(folder);
  file.open_input("KSTVMAP.DAT");
  // The index is set once and the 768 values follow in file order: 256 entries of three components
  // each, starting at entry 0.
  screen.dac_write_index(0);
  for (int count = 0; count < 768; ++count) {
    screen.dac_write_data(static_cast<std::uint8_t>(file.read_int_field() & 0xFF));
  }
  file.close_all_files();
  screen.load_picture(folder, "KSTVMAP.PIC");
  return true;
}

// Attribute 255 gets no colour here, because main sets it afterwards for the dot. Attribute 100,
// for example, gets the components 25, 38 and 60 (700 % 64).
void draw_bands(GraphicsScreen& screen) {
  for (int attribute = 0; attribute < 255; ++attribute) {
    const auto level = static_cast<std::uint8_t>(attribute / 4);
    screen.dac_write_index(static_cast<std::uint8_t>(attribute));
    screen.dac_write_data(level);
    screen.dac_write_data(static_cast<std::uint8_t>(63 - level));
    screen.dac_write_data(static_cast<std::uint8_t>((attribute * 7) % 64));
  }
  for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) {
      // Multiplying before dividing keeps the integer result from collapsing to 0. At x = 100, y =
      // 50 the sum 200 gives 51000 / 720 = 70. Sums below 720 stay under 255, the dot's attribute.
      screen.set_pixel(x, y, static_cast<std::uint8_t>((x + 2 * y) * 255 / 720));
    }
  }
}

struct Run {
  const char* name;
  kpg::PictureSettings settings;
};

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "data";
  // A word that is not a number becomes 0 through atoi, without a message.
  const int dot_x = argc > 2 ? std::atoi(argv[2]) : 150;
  const int dot_y = argc > 3 ? std::atoi(argv[3]) : 90;
  constexpr int kColumns = 80;
  constexpr int kRows = 43;
  constexpr int kRepeats = 20;

  GraphicsScreen screen;
  try {
    const bool bundled = load_map(screen, folder);
    if (!bundled) draw_bands(screen);
    // This has to follow load_map, which writes all 256 entries and would overwrite the dot's
    // colour.
    screen.set_palette(255, 63);
    // The offset matches the circle's 2, so the arguments name the corner of the dot's box: 150,90
    // puts the centre at 152,92.
    const auto x = static_cast<std::int16_t>(dot_x + 2);
    const auto y = static_cast<std::int16_t>(dot_y + 2);
    screen.draw_circle(x, y, 2, 255);
    // The outline must already be drawn, since the fill starts at its centre and 255 is also the
    // border it stops at.
    screen.flood_fill(x, y, 255, 255);
    std::printf("picture: %s, dot at %d,%d, %d x %d cells, %d renders each\n",
                bundled ? "bundled map" : "generated bands", dot_x, dot_y, kColumns, kRows, kRepeats);
  } catch (const kpg::ProgramError& error) {
    std::fprintf(stderr, "picture_bench: error %d loading the map\n", error.number());
    return 1;
  }

  const Run runs[] = {
      {"symbols, 256 colours", {kpg::PictureProtocol::kSymbols, kpg::PictureColours::k256, 0, 0}},
      {"symbols, true colour", {kpg::PictureProtocol::kSymbols, kpg::PictureColours::kTrueColour, 0, 0}},
      {"symbols, 16 colours", {kpg::PictureProtocol::kSymbols, kpg::PictureColours::k16, 0, 0}},
      {"sixel, 8 x 16 cells", {kpg::PictureProtocol::kSixel, kpg::PictureColours::k256, 8, 16}},
      {"symbols, 8 colours", {kpg::PictureProtocol::kSymbols, kpg::PictureColours::k8, 0, 0}},
      {"symbols, ASCII, 256", {kpg::PictureProtocol::kSymbols, kpg::PictureColours::k256, 0, 0, false}},
      {"kitty, 8 x 16 cells", {kpg::PictureProtocol::kKitty, kpg::PictureColours::kTrueColour, 8, 16}},
      {"iTerm2, 8 x 16 cells", {kpg::PictureProtocol::kIterm, kpg::PictureColours::kTrueColour, 8, 16}},
  };
  for (const Run& run : runs) {
    // Built once per setting and outside the timed span, so all repeats share one object and
    // whatever it retains between renders.
    kpg::TerminalPicture picture(run.settings);
    std::vector<double> millis;
    std::size_t bytes = 0;
    for (int i = 0; i < kRepeats; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const std::string out = picture.render(screen, kColumns, kRows);
      const auto stop = std::chrono::steady_clock::now();
      millis.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
      // Overwritten on each pass, so the size printed is that of the last render.
      bytes = out.size();
    }
    std::sort(millis.begin(), millis.end());
    // With 20 sorted times the median is element 10, the upper of the two middle ones.
    std::printf("%-22s median %7.2f ms  min %7.2f ms  %8zu bytes\n", run.name, millis[millis.size() / 2],
                millis.front(), bytes);
  }
  return 0;
}
