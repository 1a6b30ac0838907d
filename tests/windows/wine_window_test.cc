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
#include "console/keys.h"
#include "console/screen_words.h"
#include "graphics/cp437_font.h"
#include "host/headless/headless_host.h"
#include "host/pixels/screen_renderer.h"
#include "host/window/window_frame.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/wine_prefix.h"
#include "tests/window/window_icon.h"
#include "tests/window/xvfb_display.h"
#include "tools/guide_icon.h"

// Last: Xlib's macros (KeyPress, None) would clash with the guide's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kpg {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::window_icon;
using testing::eventually;
using testing::ScreenDump;
using testing::XvfbDisplay;
namespace fs = std::filesystem;

const fs::path kProgram = KPG_WINDOWS_PROGRAM;
const fs::path kPrefix = KPG_WINE_PREFIX;
const fs::path kData = fs::path(KPG_SOURCE_DIR) / "data";
constexpr const char* kName = "Kestovarrien Provincial Parks Guide";

using Place = kpg::testing::WindowPlace;
using kpg::testing::window_place_from;

/// The screen the guide shows after `keys` on the headless host, on which
/// it then waits.
HeadlessHost::Frame screen_after(const std::string& keys, const fs::path& folder = kData,
                                 ProgramEnd* end = nullptr) {
  HeadlessHost host;
  host.type(keys);
  Console console(host, folder);
  const ProgramEnd ended = run_program(console);
  if (end) *end = ended;
  return host.last_frame();
}

/// The text of row `row` from `column` on, `length` characters.
std::string text_at(const ShownScreen& screen, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length && c <= screen.columns; ++c)
    text.push_back(static_cast<char>(screen.cell(row, c).character));
  return text;
}

/// The window's title for a screen, as the window gives it.
std::string title_for(const ShownScreen& screen) {
  const std::string words = screen_words(screen);
  return words.empty() ? std::string(kName) : words + " \u2014 " + kName;
}

/// How many of the window's pixels differ from what the renderer and the
/// window's frame make of `screen` at the window's size, leaving out the
/// cursor's cell (it blinks on its own clock); the first few described.
struct Comparison {
  long compared = 0;
  long differing = 0;
  std::string first;
};
/// `pointer`: a rectangle of the screen left out, where the server draws
/// the mouse pointer.
Comparison compare(const ScreenDump& dump, const Place& place, const ShownScreen& screen, const Place& pointer,
                   BlinkPhase phase = {}) {
  static const std::optional<Cp437Font> sixteen = Cp437Font::load(16), eight = Cp437Font::load(8);
  Comparison result;
  if (!sixteen || !eight) {
    result.first = "no glyphs";
    result.differing = 1;
    return result;
  }
  ScreenRenderer renderer(*sixteen, *eight);
  renderer.set_narrow_cells(narrow_cells_for(place.width));
  renderer.render(screen, phase);
  WindowFrame frame;
  frame.resize(place.width, place.height);
  frame.show_all(renderer.image());
  const TextGeometry geometry = text_geometry(screen.columns, screen.rows, narrow_cells_for(place.width));
  const int cursor_top = frame.rows_of_line((screen.cursor.row - 1) * geometry.cell_height).first;
  const int cursor_left = frame.columns_of_dot((screen.cursor.column - 1) * geometry.cell_width()).first;
  const int cell_rows = frame.rows_of_line(geometry.cell_height).first - frame.rows_of_line(0).first;
  const int cell_columns = frame.columns_of_dot(geometry.cell_width()).first - frame.columns_of_dot(0).first;
  for (int y = 0; y < place.height; ++y)
    for (int x = 0; x < place.width; ++x) {
      const bool in_cursor_cell = screen.cursor.visible && y >= cursor_top && y < cursor_top + cell_rows &&
                                  x >= cursor_left && x < cursor_left + cell_columns;
      const bool in_pointer = place.x + x >= pointer.x && place.x + x < pointer.x + pointer.width &&
                              place.y + y >= pointer.y && place.y + y < pointer.y + pointer.height;
      if (in_cursor_cell || in_pointer) continue;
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
    prefix_ = std::make_unique<testing::WinePrefixCopy>(kPrefix, "window");
    ASSERT_EQ("", prefix_->error()) << "cannot copy the prefix";
  }
  void TearDown() override {
    program_.reset();
    prefix_.reset();
    x_.reset();
  }

  std::optional<std::string> xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), xdotool_->string());
    return testing::output_of(arguments, x_->display());
  }

  /// Starts the program with --window (`asked`, else with no console and
  /// no option: standard input not a terminal); the id of its window,
  /// found under `title`.
  void open_window(const std::string& title, std::string& window_id, bool asked = true,
                   const fs::path& folder = kData) {
    const std::string start = "exec " + wine_->string() + " '" + kProgram.string() + "' " +
                              (asked ? "--window " : "") + "'" + folder.string() + "' </dev/null";
    program_ = std::make_unique<Child>(
        std::vector<std::string>{"/bin/sh", "-c", start},
        std::map<std::string, std::string>{
            {"DISPLAY", x_->display()},
            {"WAYLAND_DISPLAY", ""},
            {"LC_ALL", "C.UTF-8"},
            {"WINEPREFIX", prefix_->path().string()},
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

  /// Presses `key` (xdotool's name or code) until the window is named
  /// `title`: again after a while in which its name did not change, as a
  /// screen discards the keys typed while its tone or pause runs; once the
  /// name changed the key was taken and is not pressed again.
  bool press_until_named(const std::string& window_id, const std::string& key, const std::string& title) {
    const auto end = testing::Clock::now() + 20s;
    while (testing::Clock::now() < end) {
      const std::string before = name_of(window_id);
      if (before == title) return true;
      if (!xdotool({"key", key})) return false;
      eventually([&] { return name_of(window_id) != before; }, 500ms);
      const std::string after = name_of(window_id);
      if (after != before) return after == title || named(window_id, title, 5s);
    }
    return false;
  }

  Place place_of(const std::string& window_id) {
    auto geometry = xdotool({"getwindowgeometry", "--shell", window_id});
    return geometry ? window_place_from(*geometry) : Place{};
  }

  /// Waits up to `limit` until the window shows `screen` as the renderer
  /// draws it at the window's size then; `place` where it was, `last` the
  /// last comparison.
  bool shows(const std::string& window_id, const ShownScreen& screen, Place& place, Comparison& last,
             std::chrono::seconds limit = 20s, BlinkPhase phase = {}) {
    return eventually(
        [&] {
          place = place_of(window_id);
          auto dump = x_->screen();
          if (place.width <= 0 || !dump) return false;
          last = compare(*dump, place, screen, pointer_, phase);
          return last.differing == 0;
        },
        limit);
  }

  /// Moves the mouse pointer to the display's corner, away from any cell.
  bool pointer_to_corner() {
    pointer_ = {1279 - 32, 1023 - 32, 33, 33};
    return xdotool({"mousemove", "1279", "1023"}).has_value();
  }

  std::optional<fs::path> wine_, xdotool_;
  Place pointer_;
  std::unique_ptr<XvfbDisplay> x_;
  std::unique_ptr<Child> program_;
  /// A prefix of the test's own: the server's desktop is on this test's
  /// display.
  std::unique_ptr<testing::WinePrefixCopy> prefix_;
};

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
  ASSERT_TRUE(pointer_to_corner());
  Place place;
  Comparison last;
  EXPECT_TRUE(shows(window_id, title, place, last)) << place.width << " x " << place.height << " at " << place.x << ", " << place.y << ": "
                     << last.differing << " of " << last.compared << " pixels differ: " << last.first;
  EXPECT_EQ(720, place.width) << "the 25-row screen at one multiple on a 1280 x 1024 display";
  EXPECT_EQ(540, place.height);

  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  const HeadlessHost::Frame list = screen_after(" ");
  EXPECT_TRUE(press_until_named(window_id, "space", title_for(list))) << name_of(window_id);
  // The list's pointer is drawn where the renderer draws it.
  EXPECT_TRUE(shows(window_id, list, place, last, 10s)) << last.differing << " of " << last.compared << " pixels differ: " << last.first;

  const HeadlessHost::Frame moved = screen_after(" <down>");
  ASSERT_NE(title_for(list), title_for(moved)) << "the test needs the pointer's park in the title";
  EXPECT_TRUE(press_until_named(window_id, "Down", title_for(moved))) << name_of(window_id) << "\n"
                                                                       << x_->log("debug.log");

  ASSERT_TRUE(xdotool({"key", "alt+F4"}));
  const std::optional<int> status = program_->wait(20s);
  ASSERT_TRUE(status) << "the guide did not end at Alt+F4\n" << x_->log("debug.log");
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(0, WEXITSTATUS(*status)) << x_->log("parkguide.log");
}

// Alt+Enter makes the window cover the display (no window manager runs on
// the test's), the picture drawn as the renderer draws it for that size,
// and a second Alt+Enter gives the window back at its place and size.
TEST_F(WineWindowTest, AltEnterCoversTheDisplayAndGivesTheWindowBack) {
  const HeadlessHost::Frame title = screen_after("");
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(title_for(title), window_id));
  ASSERT_TRUE(pointer_to_corner());
  Place before, full, after;
  Comparison last;
  ASSERT_TRUE(shows(window_id, title, before, last)) << last.first;
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  ASSERT_TRUE(xdotool({"key", "alt+Return"}));
  ASSERT_TRUE(eventually([&] { return place_of(window_id).width == 1280; }, 10s)) << x_->log("debug.log");
  // The pointer in the corner, now the window's, is left out of the comparison.
  EXPECT_TRUE(shows(window_id, title, full, last, 10s)) << last.differing << " pixels differ: " << last.first;
  EXPECT_EQ(0, full.x);
  EXPECT_EQ(0, full.y);
  EXPECT_EQ(1024, full.height);
  ASSERT_TRUE(xdotool({"key", "alt+Return"}));
  EXPECT_TRUE(eventually([&] { return place_of(window_id).width == before.width; }, 10s));
  EXPECT_TRUE(shows(window_id, title, after, last, 10s)) << last.differing << " pixels differ: " << last.first;
  EXPECT_EQ(before.x, after.x);
  EXPECT_EQ(before.y, after.y);
  EXPECT_EQ(before.height, after.height);
}

// A window resized from outside shows the picture laid out for its new
// size as the renderer and the frame lay it out: narrower than 720 pixels
// in the 25-row screen's 8-dot cells, wider centred on black.
TEST_F(WineWindowTest, AResizedWindowShowsThePictureLaidOutForItsNewSize) {
  const HeadlessHost::Frame title = screen_after("");
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(title_for(title), window_id));
  ASSERT_TRUE(pointer_to_corner());
  Place place;
  Comparison last;
  ASSERT_TRUE(shows(window_id, title, place, last)) << last.first;
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1000, 800}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    ASSERT_TRUE(xdotool({"windowsize", "--sync", window_id, std::to_string(width), std::to_string(height)}));
    EXPECT_TRUE(shows(window_id, title, place, last, 10s))
        << place.width << " x " << place.height << ": " << last.differing << " pixels differ: " << last.first;
    EXPECT_EQ(width, place.width);
    EXPECT_EQ(height, place.height);
  }
}

// The keypad in the search's line with the keyboard's own Num Lock, as
// Wine has it from the X server: with Num Lock on its digits and
// operators type once each (the key, not its character again), with Num
// Lock off its operators still type; the line is drawn as the renderer
// draws the same presses carrying those lock states.
TEST_F(WineWindowTest, TheKeypadTypesByTheKeyboardsNumLock) {
  const HeadlessHost::Frame title = screen_after("");
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(title_for(title), window_id));
  ASSERT_TRUE(pointer_to_corner());
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  ASSERT_TRUE(press_until_named(window_id, "space", title_for(screen_after(" ")))) << name_of(window_id);
  ASSERT_TRUE(press_until_named(window_id, "s", title_for(screen_after(" s")))) << name_of(window_id);

  // The keypad's keys by their X key codes, whatever the lock says.
  const std::vector<std::pair<std::string, Key>> on = {{"87", Key::kKeypad1}, {"84", Key::kKeypad5},
                                                       {"90", Key::kKeypad0}, {"86", Key::kKeypadPlus},
                                                       {"82", Key::kKeypadMinus}, {"63", Key::kKeypadStar},
                                                       {"106", Key::kKeypadSlash}, {"91", Key::kKeypadPoint}};
  const std::vector<std::pair<std::string, Key>> off = {{"86", Key::kKeypadPlus}, {"63", Key::kKeypadStar}};
  // Every press of the window carries the lock states, Space's and S's too
  // (Num Lock off, as the X server starts).
  HeadlessHost host;
  host.press({Key::kCharacter, ' ', 0, kLocksKnown});
  host.press({Key::kCharacter, 's', 0, kLocksKnown});
  std::vector<std::string> keys = {"key", "--delay", "40", "Num_Lock"};
  // Num Lock's own press carries the state it has just turned.
  host.press({Key::kNumLock, 0, 0, static_cast<std::uint8_t>(kLocksKnown | kNumLockOn)});
  for (const auto& [code, key] : on) {
    keys.push_back(code);
    host.press({key, 0, 0, static_cast<std::uint8_t>(kLocksKnown | kNumLockOn)});
  }
  keys.push_back("Num_Lock");
  host.press({Key::kNumLock, 0, 0, kLocksKnown});
  for (const auto& [code, key] : off) {
    keys.push_back(code);
    host.press({key, 0, 0, kLocksKnown});
  }
  Console console(host, kData);
  run_program(console);
  const ShownScreen& typed = host.last_frame();
  ASSERT_EQ("150+-*/.+*", text_at(typed, 15, 24, 10)) << "the presses the test expects do not type so";

  ASSERT_TRUE(xdotool(keys));
  Place place;
  Comparison last;
  EXPECT_TRUE(shows(window_id, typed, place, last, 20s))
      << last.differing << " pixels differ: " << last.first << "\n" << x_->log("debug.log");
}

// The search's found parks and its blinking "Press any key." blink in the
// window by itself while the guide waits for a key: the screen is seen
// drawn in both phases as the renderer draws them.
TEST_F(WineWindowTest, TheSearchsBlinkingLineIsSeenInBothPhases) {
  const HeadlessHost::Frame title = screen_after("");
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(title_for(title), window_id));
  ASSERT_TRUE(pointer_to_corner());
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  ASSERT_TRUE(press_until_named(window_id, "space", title_for(screen_after(" ")))) << name_of(window_id);
  ASSERT_TRUE(press_until_named(window_id, "s", title_for(screen_after(" s")))) << name_of(window_id);
  // Electrical hookups: every park flashed on the working row, then the
  // matching ones and "Press any key." blinking.
  ASSERT_TRUE(xdotool({"type", "--delay", "40", "2048"}));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  const HeadlessHost::Frame search = screen_after(" s2048<ret>");
  ASSERT_TRUE(search.has_blinking_characters()) << "the test needs a screen that blinks";
  ASSERT_TRUE(named(window_id, title_for(search), 30s)) << name_of(window_id);
  Place place;
  Comparison last;
  for (const bool shown : {true, false, true}) {
    SCOPED_TRACE(shown ? "characters shown" : "characters hidden");
    EXPECT_TRUE(shows(window_id, search, place, last, 10s, BlinkPhase{shown, true}))
        << last.differing << " pixels differ: " << last.first;
  }
}

// A folder without the parks: after the title the window shows the fatal
// report as the renderer draws it, a key after its pause ends the guide
// with status 1, and the report's line goes to standard error (here a
// file), as the Linux window's does.
TEST_F(WineWindowTest, AMissingFileEndsInTheFatalReportDrawnInTheWindow) {
  testing::TempFolder folder;  // no data files in it
  ProgramEnd expected;
  const HeadlessHost::Frame report = screen_after("x", folder.path());
  screen_after("xx", folder.path(), &expected);
  ASSERT_EQ(1, expected.status);
  ASSERT_FALSE(expected.message.empty());
  const HeadlessHost::Frame title = screen_after("", folder.path());
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(title_for(title), window_id, true, folder.path()));
  ASSERT_TRUE(pointer_to_corner());
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  ASSERT_TRUE(xdotool({"key", "x"}));
  Place place;
  Comparison last;
  EXPECT_TRUE(shows(window_id, report, place, last, 10s)) << last.differing << " pixels differ: " << last.first;
  // The report takes keys after a short pause: pressed until the end.
  std::optional<int> status;
  ASSERT_TRUE(eventually(
      [&] {
        static_cast<void>(xdotool({"key", "x"}));
        return (status = program_->wait(250ms)).has_value();
      },
      20s))
      << "the guide did not end at a key\n" << x_->log("debug.log");
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(1, WEXITSTATUS(*status));
  EXPECT_NE(std::string::npos, x_->log("parkguide.log").find(expected.message))
      << "wanted \"" << expected.message << "\" in:\n" << x_->log("parkguide.log");
}


// Started with no console of its own and no option (as a double-click
// starts it), the program opens its window, which carries the Linux
// window's icon pixel for pixel, and a close ends it with status 0.
TEST_F(WineWindowTest, StartedWithoutAConsoleItOpensTheWindowWithTheGuidesIcon) {
  const HeadlessHost::Frame title = screen_after("");
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(title_for(title), window_id, false));
  std::vector<unsigned long> icon;
  ASSERT_TRUE(eventually([&] { return (icon = window_icon(x_->display(), window_id)).size() > 2; }, 10s))
      << "the window has no icon";
  // The sizes Wine gives, each with its pixels: the guide's own 64 among them.
  bool found = false;
  int differing = 0;
  for (std::size_t at = 0; at + 2 <= icon.size();) {
    const auto width = static_cast<int>(icon[at]), height = static_cast<int>(icon[at + 1]);
    if (width == 64 && height == 64 && at + 2 + 64 * 64 <= icon.size()) {
      found = true;
      const guide_icon::Image artwork = guide_icon::draw(64);
      for (std::size_t i = 0; i < 64u * 64u; ++i) {
        const std::uint8_t* p = &artwork.rgba[4 * i];
        const unsigned long argb = static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[0]) << 16 |
                                   static_cast<unsigned long>(p[1]) << 8 | p[2];
        if ((icon[at + 2 + i] & 0xFFFFFFFFul) != argb) ++differing;
      }
    }
    at += 2 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
  EXPECT_TRUE(found) << "no 64-pixel icon among " << icon.size() << " items";
  EXPECT_EQ(0, differing) << "of 4096 pixels";
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  ASSERT_TRUE(xdotool({"key", "alt+F4"}));
  const std::optional<int> status = program_->wait(20s);
  ASSERT_TRUE(status) << "the guide did not end at Alt+F4";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(0, WEXITSTATUS(*status)) << x_->log("parkguide.log");
}

// On a French (AZERTY) board, set before the guide starts, the key where
// the US board has its semicolon types m and opens a park's map: the
// layout's letter, not the place's semicolon. Keys go by their code, so
// that the layout decides what they type.
TEST_F(WineWindowTest, TheLayoutsCharactersComeFromTheKeysOfAFrenchBoard) {
  const std::optional<fs::path> setxkbmap = testing::find_program("setxkbmap");
  if (!setxkbmap) GTEST_SKIP() << "needs setxkbmap";
  ASSERT_TRUE(testing::output_of({setxkbmap->string(), "-layout", "fr"}, x_->display())) << "no French layout";
  const HeadlessHost::Frame title = screen_after("");
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(title_for(title), window_id));
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  // By key code: 47 is the US semicolon's place, 65 the space bar, 36 Enter.
  ASSERT_TRUE(press_until_named(window_id, "65", title_for(screen_after(" ")))) << name_of(window_id);
  const HeadlessHost::Frame park = screen_after(" <ret>");
  ASSERT_TRUE(press_until_named(window_id, "36", title_for(park))) << name_of(window_id);
  const HeadlessHost::Frame map = screen_after(" <ret>m");
  ASSERT_NE(title_for(park), title_for(map)) << "the test needs the map's words in the title";
  EXPECT_TRUE(press_until_named(window_id, "47", title_for(map))) << name_of(window_id) << "\n"
                                                                   << x_->log("debug.log");
}

}  // namespace
}  // namespace kpg
