// The Windows program's own window under Wine on a virtual X display: it
// opens under the screen's words and the guide's name, shows what the
// pixel hosts' renderer draws for the same screen, pixel for pixel, and
// takes keys typed into it by their place, the layout's characters among
// them. Skipped where Wine, Xvfb, xdotool or the cross-compiled program is
// missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/guide.h"
#include "console/console.h"
#include "console/screen_words.h"
#include "graphics/cp437_font.h"
#include "host/headless/headless_host.h"
#include "host/pixels/screen_renderer.h"
#include "host/window/window_frame.h"
#include "tests/window/xvfb_display.h"

namespace kpg {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::eventually;
using testing::ScreenDump;
using testing::XvfbDisplay;
namespace fs = std::filesystem;

const fs::path kProgram = KPG_WINDOWS_PROGRAM;
const fs::path kPrefix = KPG_WINE_PREFIX;
const fs::path kData = fs::path(KPG_SOURCE_DIR) / "data";
constexpr const char* kName = "Kestovarrien Provincial Parks Guide";

struct Place {
  int x = 0, y = 0, width = 0, height = 0;
};

/// The screen the guide shows after `keys` on the headless host, on which
/// it then waits.
HeadlessHost::Frame screen_after(const std::string& keys) {
  HeadlessHost host;
  host.type(keys);
  Console console(host, kData);
  run_program(console);
  return host.last_frame();
}

/// The window's title for a screen, as the window gives it.
std::string title_for(const ShownScreen& screen) {
  const std::string words = screen_words(screen);
  return words.empty() ? std::string(kName) : words + " \u2014 " + kName;
}

class WineWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wine_ = testing::find_program("wine");
    xdotool_ = testing::find_program("xdotool");
    if (!wine_) GTEST_SKIP() << "wine is not installed";
    if (!testing::find_program("Xvfb") || !xdotool_) GTEST_SKIP() << "needs Xvfb and xdotool";
    if (!fs::exists(kProgram))
      GTEST_SKIP() << "no " << kProgram.filename().string()
                   << ": the windows preset was not built (no x86_64-w64-mingw32-g++-posix?)";
    x_ = std::make_unique<XvfbDisplay>();
    ASSERT_TRUE(x_->started()) << x_->log("xvfb.log");
  }
  void TearDown() override {
    program_.reset();
    x_.reset();
  }

  std::optional<std::string> xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), xdotool_->string());
    return testing::output_of(arguments, x_->display());
  }

  /// Starts the program with --window; the id of its window, found under `title`.
  void open_window(const std::string& title, std::string& window_id) {
    program_ = std::make_unique<Child>(
        std::vector<std::string>{wine_->string(), kProgram.string(), "--window", kData.string()},
        std::map<std::string, std::string>{
            {"DISPLAY", x_->display()},
            {"WAYLAND_DISPLAY", ""},
            {"LC_ALL", "C.UTF-8"},
            {"WINEPREFIX", kPrefix.string()},
            {"WINEDEBUG", "-all"},
            // No sound drivers (a machine without a sound card has ALSA
            // complain), no runtimes offered for download.
            {"WINEDLLOVERRIDES", "mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d"},
            {"KPG_DEBUG_LOG", (x_->folder() / "debug.log").string()}},
        x_->folder() / "parkguide.log");
    const bool found = eventually(
        [&] {
          auto ids = xdotool({"search", "--name", title});
          if (ids && !ids->empty()) window_id = ids->substr(0, ids->find('\n'));
          return !window_id.empty();
        },
        30s);
    ASSERT_TRUE(found) << "no window named \"" << title << "\"\n"
                       << x_->log("parkguide.log") << x_->log("debug.log");
  }

  std::string name_of(const std::string& window_id) {
    auto name = xdotool({"getwindowname", window_id});
    if (!name) return {};
    while (!name->empty() && name->back() == '\n') name->pop_back();
    return *name;
  }

  bool named(const std::string& window_id, const std::string& title, std::chrono::seconds limit = 10s) {
    return eventually([&] { return name_of(window_id) == title; }, limit);
  }

  Place place_of(const std::string& window_id) {
    Place place;
    auto geometry = xdotool({"getwindowgeometry", "--shell", window_id});
    if (!geometry) return place;
    std::istringstream lines(*geometry);
    for (std::string line; std::getline(lines, line);) {
      const auto at = line.find('=');
      if (at == std::string::npos) continue;
      const std::string field = line.substr(0, at);
      const int value = std::atoi(line.c_str() + at + 1);
      if (field == "X") place.x = value;
      if (field == "Y") place.y = value;
      if (field == "WIDTH") place.width = value;
      if (field == "HEIGHT") place.height = value;
    }
    return place;
  }

  std::optional<fs::path> wine_, xdotool_;
  std::unique_ptr<XvfbDisplay> x_;
  std::unique_ptr<Child> program_;
};

/// How many of the window's pixels differ from what the renderer and the
/// window's frame make of `screen` at the window's size, leaving out the
/// cursor's cell (it blinks on its own clock); the first few described.
struct Comparison {
  long compared = 0;
  long differing = 0;
  std::string first;
};
Comparison compare(const ScreenDump& dump, const Place& place, const ShownScreen& screen) {
  static const std::optional<Cp437Font> sixteen = Cp437Font::load(16), eight = Cp437Font::load(8);
  Comparison result;
  if (!sixteen || !eight) {
    result.first = "no glyphs";
    result.differing = 1;
    return result;
  }
  ScreenRenderer renderer(*sixteen, *eight);
  renderer.set_narrow_cells(narrow_cells_for(place.width));
  renderer.render(screen, BlinkPhase{});
  WindowFrame frame;
  frame.resize(place.width, place.height);
  frame.show_all(renderer.image());
  const TextGeometry geometry = text_geometry(screen.columns, screen.rows, narrow_cells_for(place.width));
  const auto [cursor_top, cursor_bottom] = frame.rows_of_line((screen.cursor.row - 1) * geometry.cell_height);
  const auto [cursor_left, cursor_right] = frame.columns_of_dot((screen.cursor.column - 1) * geometry.cell_width());
  const int cell_rows = frame.rows_of_line(geometry.cell_height).first - frame.rows_of_line(0).first;
  const int cell_columns = frame.columns_of_dot(geometry.cell_width()).first - frame.columns_of_dot(0).first;
  for (int y = 0; y < place.height; ++y)
    for (int x = 0; x < place.width; ++x) {
      const bool in_cursor_cell = screen.cursor.visible && y >= cursor_top && y < cursor_top + cell_rows &&
                                  x >= cursor_left && x < cursor_left + cell_columns;
      static_cast<void>(cursor_bottom);
      static_cast<void>(cursor_right);
      if (in_cursor_cell) continue;
      ++result.compared;
      const std::uint32_t got = dump.rgb(place.x + x, place.y + y), wanted = frame.pixel(x, y);
      if (got == wanted) continue;
      if (++result.differing <= 5) {
        char line[96];
        std::snprintf(line, sizeof line, "(%d, %d) is %06x, wanted %06x; ", x, y, got, wanted);
        result.first += line;
      }
    }
  return result;
}

// Opened with --window, the window carries the title screen's words and
// the guide's name, and shows what the Linux window's renderer draws for
// the title screen at the window's size, every pixel but the cursor's
// cell. Space brings the list, Down (an extended key) moves its pointer,
// and Alt+F4 closes the window, which ends the guide with status 0.
TEST_F(WineWindowTest, OpensWithTheTitleDrawnAsTheRendererDrawsItAndTakesKeys) {
  const HeadlessHost::Frame title = screen_after("");
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(title_for(title), window_id));
  // The server draws the mouse pointer into the screen it keeps: away with
  // it, to the display's corner, outside the window.
  ASSERT_TRUE(xdotool({"mousemove", "1279", "1023"}));
  Place place;
  Comparison last;
  const bool drawn = eventually(
      [&] {
        place = place_of(window_id);
        auto dump = x_->screen();
        if (place.width <= 0 || !dump) return false;
        last = compare(*dump, place, title);
        return last.differing == 0;
      },
      20s);
  EXPECT_TRUE(drawn) << place.width << " x " << place.height << " at " << place.x << ", " << place.y << ": "
                     << last.differing << " of " << last.compared << " pixels differ: " << last.first;
  EXPECT_EQ(720, place.width) << "the 25-row screen at one multiple on a 1280 x 1024 display";
  EXPECT_EQ(540, place.height);

  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  ASSERT_TRUE(xdotool({"key", "space"}));
  const HeadlessHost::Frame list = screen_after(" ");
  EXPECT_TRUE(named(window_id, title_for(list))) << name_of(window_id);
  // The list's pointer is drawn where the renderer draws it.
  const bool list_drawn = eventually(
      [&] {
        auto dump = x_->screen();
        if (!dump) return false;
        last = compare(*dump, place_of(window_id), list);
        return last.differing == 0;
      },
      10s);
  EXPECT_TRUE(list_drawn) << last.differing << " of " << last.compared << " pixels differ: " << last.first;

  ASSERT_TRUE(xdotool({"key", "Down"}));
  const HeadlessHost::Frame moved = screen_after(" <down>");
  ASSERT_NE(title_for(list), title_for(moved)) << "the test needs the pointer's park in the title";
  EXPECT_TRUE(named(window_id, title_for(moved))) << name_of(window_id) << "\n" << x_->log("debug.log");

  ASSERT_TRUE(xdotool({"key", "alt+F4"}));
  const std::optional<int> status = program_->wait(20s);
  ASSERT_TRUE(status) << "the guide did not end at Alt+F4\n" << x_->log("debug.log");
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(0, WEXITSTATUS(*status)) << x_->log("parkguide.log");
}

}  // namespace
}  // namespace kpg
