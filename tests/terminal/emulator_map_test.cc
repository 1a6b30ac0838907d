// The map in real terminal emulators on a virtual display: xterm playing a
// VT340 and mlterm, which name sixel among their device attributes, and
// kitty (on software OpenGL), which answers its graphics query. What the window shows
// is compared with the bundled picture's own colour registers, and the red
// dot is looked for where the first park lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/graphics_screen.h"
#include "graphics/pc_colours.h"
#include "tests/support/programs.h"
#include "tests/support/pseudo_terminals.h"
#include "tests/support/temp_folder.h"
#include "tests/support/writable_home.h"
#include "tests/terminal/bundled_map.h"
#include "tests/terminal/emulator_session.h"

namespace kpg::testing {
namespace {

/// The part of the screen the emulators' windows take (80 x 43 cells of a
/// 9-point font fit well inside).
constexpr int kWindowWidth = 900;
constexpr int kWindowHeight = 1000;

Rgb8 rgb_of(std::uint32_t pixel) {
  return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
          static_cast<std::uint8_t>(pixel)};
}

/// Within `tolerance` in each component. Sixel gives its registers in
/// percent, whose steps of 2.55 may leave a component one or two off.
bool near(Rgb8 a, Rgb8 b, int tolerance) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

constexpr int kTolerance = 2;

/// Where the map shows on the screen: the box of its frame's colour (the
/// picture has a frame two pixels wide along every edge, in a colour of its
/// own), and the pure red pixels.
struct MapOnScreen {
  int left = 0, top = 0, right = -1, bottom = -1;  ///< inclusive
  int red_pixels = 0;
  double red_x = 0, red_y = 0;  ///< the red pixels' centre
  int red_left = 1 << 30, red_top = 1 << 30, red_right = -1, red_bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

/// `step` > 1 looks at every step-th pixel of every step-th row only, to
/// see cheaply whether the map is there.
MapOnScreen find_map(const ScreenDump& screen, Rgb8 frame, int step = 1) {
  MapOnScreen map{1 << 30, 1 << 30, -1, -1};
  for (int y = 0; y < std::min(kWindowHeight, screen.height()); y += step) {
    for (int x = 0; x < std::min(kWindowWidth, screen.width()); x += step) {
      const Rgb8 colour = rgb_of(screen.rgb(x, y));
      if (near(colour, frame, kTolerance)) {
        map.left = std::min(map.left, x), map.right = std::max(map.right, x);
        map.top = std::min(map.top, y), map.bottom = std::max(map.bottom, y);
      }
      if (colour == Rgb8{255, 0, 0}) {
        ++map.red_pixels;
        map.red_x += x, map.red_y += y;
        map.red_left = std::min(map.red_left, x), map.red_right = std::max(map.red_right, x);
        map.red_top = std::min(map.red_top, y), map.red_bottom = std::max(map.red_bottom, y);
      }
    }
  }
  if (map.red_pixels > 0) map.red_x /= map.red_pixels, map.red_y /= map.red_pixels;
  return map;
}

struct Emulator {
  const char* name;
  std::vector<std::string> command;  ///< the guide and its data folder follow
  bool dump_bytes;                   ///< kitty: --dump-bytes FILE before the guide
  bool konsole_profile = false;      ///< Konsole: a profile of 80 x 43 cells in a small font
};

void PrintTo(const Emulator& emulator, std::ostream* out) { *out << emulator.name; }

class EmulatorMap : public ::testing::TestWithParam<Emulator> {};

TEST_P(EmulatorMap, ThePicturesOwnColoursAndTheRedDotWhereTheParkLies) {
  const Emulator& emulator = GetParam();
  if (!EmulatorSession::available(emulator.command[0])) GTEST_SKIP() << emulator.name << " or Xvfb is not installed";
  KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
  KPG_SKIP_WITHOUT_WRITABLE_HOME(emulator.name);
  if (!have_bundled_map()) GTEST_SKIP() << "no bundled map";
  GraphicsScreen map;
  load_bundled_map(map);
  const std::pair<int, int> park = bundled_dots().front();  // the list's first park, which Enter opens
  const Rgb8 frame = register_colour(map.registers()[map.pixel(0, 0)]);

  const std::filesystem::path guide = binary_dir() / "parkguide";
  ASSERT_TRUE(std::filesystem::exists(guide)) << guide << " is not built";
  TempFolder folder;
  const std::filesystem::path bytes_file = folder.path() / "bytes";
  std::vector<std::string> command = emulator.command;
  if (emulator.dump_bytes) command.insert(command.end(), {"--dump-bytes", bytes_file.string()});
  command.insert(command.end(), {guide.string(), bundled_data().string()});
  // The emulator sets TERM; nothing of the terminal the tests run in leaks.
  std::map<std::string, std::string> environment{{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"TERM", ""}, {"TMUX", ""},
                                                 {"COLORTERM", ""}, {"TERM_PROGRAM", ""},
                                                 {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                                 // Two threads of software OpenGL, so as not to crowd the tests beside it.
                                                 {"LP_NUM_THREADS", "2"}};
  if (emulator.konsole_profile) {
    // Its size and font come from a profile only, kept in a data folder of
    // the test's own (and its settings beside it, not the user's).
    std::filesystem::create_directories(folder.path() / "konsole");
    std::ofstream(folder.path() / "konsole" / "kpg.profile")
        << "[Appearance]\nFont=DejaVu Sans Mono,8,-1,5,50,0,0,0,0,0\n\n"
        << "[General]\nName=kpg\nTerminalColumns=80\nTerminalRows=43\n";
    environment.insert({{"XDG_DATA_HOME", folder.path().string()}, {"XDG_CONFIG_HOME", folder.path().string()},
                        {"XDG_RUNTIME_DIR", folder.path().string()}, {"QT_QPA_PLATFORM", "xcb"}});
  }
  EmulatorSession session(command, environment);
  ASSERT_TRUE(session.started());

  // The title, the list (after the loading screens), the park's page and its map.
  auto drawn = [](const ScreenDump& screen) {
    int lit = 0;
    for (int y = 0; y < std::min(kWindowHeight, screen.height()); y += 3)
      for (int x = 0; x < std::min(kWindowWidth, screen.width()); x += 3) lit += screen.rgb(x, y) != 0;
    return lit > 100;
  };
  std::optional<ScreenDump> screen = session.wait_for(drawn);
  ASSERT_TRUE(screen) << "nothing drawn; " << session.log();
  screen = session.wait_for_change(*screen, kWindowWidth, kWindowHeight, std::chrono::seconds(2)).value_or(*screen);
  ASSERT_TRUE(session.type("x"));
  screen = session.wait_for_change(*screen, kWindowWidth, kWindowHeight);
  ASSERT_TRUE(screen) << "the list never came";
  ASSERT_TRUE(session.key("Return"));
  screen = session.wait_for_change(*screen, kWindowWidth, kWindowHeight);
  ASSERT_TRUE(screen) << "the park's page never came";
  ASSERT_TRUE(session.type("m"));
  screen = session.wait_for([&](const ScreenDump& now) {
    const MapOnScreen seen = find_map(now, frame, 3);
    return seen.red_pixels > 0 && seen.width() > 200;
  });
  ASSERT_TRUE(screen) << "no map with a red dot";
  // Once drawn, the picture stays as it is.
  screen = session.wait_for_change(*screen, kWindowWidth, kWindowHeight, std::chrono::seconds(1)).value_or(*screen);
  const MapOnScreen shown = find_map(*screen, frame);

  // The 4:3 picture, as large as the cells allow.
  EXPECT_NEAR(4.0 / 3.0, static_cast<double>(shown.width()) / shown.height(), 0.03)
      << shown.width() << " x " << shown.height();
  EXPECT_GE(shown.width(), 400);

  // Sample points on a grid, wherever the picture's pixel and its
  // neighbours share a register (where a scaled edge cannot fall): the
  // register's own colour.
  int checked = 0, wrong = 0;
  for (int row = 1; row < 40; ++row) {
    for (int column = 1; column < 60; ++column) {
      const int x = shown.left + column * shown.width() / 60, y = shown.top + row * shown.height() / 40;
      const int source_x = (x - shown.left) * GraphicsScreen::kWidth / shown.width();
      const int source_y = (y - shown.top) * GraphicsScreen::kHeight / shown.height();
      if (source_x < 1 || source_y < 1 || source_x > 318 || source_y > 198) continue;
      const std::uint8_t attribute = map.pixel(source_x, source_y);
      bool uniform = true;
      for (int v = -1; v <= 1; ++v)
        for (int u = -1; u <= 1; ++u) uniform &= map.pixel(source_x + u, source_y + v) == attribute;
      if (!uniform || (std::abs(source_x - park.first - 2) < 6 && std::abs(source_y - park.second - 2) < 6)) continue;
      ++checked;
      const Rgb8 want = register_colour(map.registers()[attribute]), got = rgb_of(screen->rgb(x, y));
      if (!near(want, got, kTolerance) && ++wrong <= 5) {
        ADD_FAILURE() << "at " << x << "," << y << " (picture " << source_x << "," << source_y << ", register "
                      << int{attribute} << "): " << int{got.red} << "," << int{got.green} << "," << int{got.blue}
                      << " for " << int{want.red} << "," << int{want.green} << "," << int{want.blue};
      }
    }
  }
  EXPECT_GE(checked, 1000);
  EXPECT_EQ(0, wrong);

  // The dot: pure red, about its size, where the park lies; no red elsewhere.
  const double scale = shown.width() / static_cast<double>(GraphicsScreen::kWidth);
  EXPECT_NEAR(shown.left + (park.first + 2.5) * scale, shown.red_x, 1.5 * scale);
  EXPECT_NEAR(shown.top + (park.second + 2.5) * shown.height() / 200.0, shown.red_y, 1.5 * scale);
  EXPECT_LE(shown.red_right - shown.red_left + 1, 7 * scale);
  EXPECT_LE(shown.red_bottom - shown.red_top + 1, 7 * scale);

  if (emulator.dump_bytes) {
    // One image for the map view, compressed; the status line before it
    // went as text.
    std::ifstream in(bytes_file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::size_t images = 0, at = 0;
    for (; (at = bytes.find("\x1b_Ga=T,", at)) != std::string::npos; ++at) ++images;
    EXPECT_EQ(1u, images);
    EXPECT_NE(std::string::npos, bytes.find(",o=z,"));
    EXPECT_NE(std::string::npos, bytes.find("Updating DAC registers..."));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, EmulatorMap,
    ::testing::Values(Emulator{"xterm",
                               {"xterm", "-ti", "vt340", "-geometry", "80x43", "-fa", "DejaVu Sans Mono", "-fs", "9",
                                "-e"},
                               false},
                      // Once drew the map with a stock palette of its own.
                      Emulator{"mlterm", {"mlterm", "-g", "80x43", "-w", "9", "-e"}, false},
                      // Once showed the map black: it hides an image under
                      // text beneath cells of any but the default background.
                      Emulator{"konsole",
                               {"konsole", "--nofork", "--separate", "--hide-menubar", "--hide-tabbar", "--profile",
                                "kpg", "-e"},
                               false, true},
                      Emulator{"kitty",
                               {"kitty", "--config", "NONE", "-o", "initial_window_width=80c", "-o",
                                "initial_window_height=43c", "-o", "remember_window_size=no", "-o", "font_size=9"},
                               true}),
    [](const ::testing::TestParamInfo<Emulator>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kpg::testing
