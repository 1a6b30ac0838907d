// The real program in a real window, on a virtual X display that the test
// starts itself: the title appears where it belongs, and a key typed into
// the window reaches the list. Needs Xvfb and xdotool; skipped without.
//
// The display's pixels are read from the file that Xvfb keeps its screen
// in, so no screenshot tool is needed.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <memory>

#include "console/keyboard.h"
#include "host/window/lock_state.h"
#include "host/window/window_frame.h"
#include "host/window/window_host.h"
#include "tests/support/fake_x_server.h"
#include "tests/support/temp_folder.h"
#include "tests/window/window_test_support.h"
#include "tests/window/window_icon.h"
#include "tests/window/xvfb_display.h"
#include "tools/guide_icon.h"

// Last: Xlib's macros (KeyPress, None) would clash with the guide's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace kpg {
namespace {

using testing::Child;
using testing::window_icon;
using testing::Clock;
using testing::eventually;
using testing::ScreenDump;
using testing::FakeXServer;
using testing::HostileDisplay;
using testing::kHostileDisplays;
using testing::SilentWaylandSocket;
using testing::TempFolder;
using testing::WindowPlace;
using testing::window_place_from;
using testing::XvfbDisplay;
namespace fs = std::filesystem;

class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xdotool_ = testing::find_program("xdotool");
    if (!testing::find_program("Xvfb") || !xdotool_) GTEST_SKIP() << "needs Xvfb and xdotool";
    x_ = std::make_unique<XvfbDisplay>();
  }
  void TearDown() override {
    program_.reset();
    x_.reset();
  }

  std::optional<std::string> xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), xdotool_->string());
    return testing::output_of(arguments, x_->display());
  }

  /// Starts the guide in a window on the display; its window's id.
  void open_window(std::string& window_id) {
    ASSERT_TRUE(x_->started()) << x_->log("xvfb.log");
    const fs::path binary = fs::path(KPG_BINARY_DIR) / "parkguide";
    ASSERT_TRUE(fs::exists(binary)) << "build parkguide first";
    program_ = std::make_unique<Child>(
        std::vector<std::string>{binary.string(), "--window", (fs::path(KPG_SOURCE_DIR) / "data").string()},
        std::map<std::string, std::string>{{"DISPLAY", x_->display()},
                                           {"WAYLAND_DISPLAY", ""},
                                           {"SDL_VIDEODRIVER", "x11"},
                                           {"SDL_AUDIODRIVER", "dummy"},
                                           // The X libraries keep what they allocate until the end.
                                           {"ASAN_OPTIONS", "detect_leaks=0"}},
        x_->folder() / "parkguide.log");
    ASSERT_TRUE(eventually(
        [&] {
          auto found = xdotool({"search", "--name", std::string(kWindowTitle) + "$"});
          if (found && !found->empty()) window_id = found->substr(0, found->find('\n'));
          return !window_id.empty();
        },
        std::chrono::seconds(30)))
        << "no window appeared\n" << x_->log("parkguide.log");
  }

  /// Waits until the screen shows a pixel for which `wanted` is true.
  bool screen_shows(const std::function<bool(const testing::ScreenDump&)>& wanted) {
    return eventually(
        [&] {
          auto dump = x_->screen();
          return dump && wanted(*dump);
        },
        std::chrono::seconds(60));
  }

  /// Where the window is on the screen now.
  WindowPlace place_of(const std::string& window_id) {
    auto geometry = xdotool({"getwindowgeometry", "--shell", window_id});
    return geometry ? window_place_from(*geometry) : WindowPlace{};
  }

  /// Waits until the window shows the title in row 2, laid out for the
  /// window's size at that moment, with nothing lit beside the picture;
  /// `place` is where the window was then.
  void title_shown_in_place(const std::string& window_id, WindowPlace& place,
                            const std::function<bool(const WindowPlace&)>& place_wanted = {});

  std::optional<fs::path> xdotool_;
  std::unique_ptr<XvfbDisplay> x_;
  std::unique_ptr<Child> program_;
};

// Where the window's picture pixels of one text cell of the 25-row screen lie.
struct CellPixels {
  int left, right, top, bottom;  ///< window pixels, right and bottom one past
};

bool shows_colour(const testing::ScreenDump& dump, std::uint32_t rgb) {
  for (int y = 0; y < dump.height(); ++y)
    for (int x = 0; x < dump.width(); ++x)
      if (dump.rgb(x, y) == rgb) return true;
  return false;
}

// The map's picture has colours that no text screen uses (text has sixteen).
bool shows_picture(const testing::ScreenDump& dump) {
  std::set<std::uint32_t> colours;
  for (int y = 0; y < dump.height(); y += 2)
    for (int x = 0; x < dump.width(); x += 2)
      if (colours.insert(dump.rgb(x, y)).second && colours.size() > 16) return true;
  return false;
}

// The key that types `keysym` on the display's layout now; 0 for none.
unsigned key_typing(const std::string& display, unsigned long keysym) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return 0;
  const unsigned code = XKeysymToKeycode(x, keysym);
  XCloseDisplay(x);
  return code;
}

// What key `code` types without Shift on the display's layout now.
unsigned long typed_by(const std::string& display, unsigned code) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return NoSymbol;
  int per_key = 0;
  KeySym* symbols = XGetKeyboardMapping(x, static_cast<KeyCode>(code), 1, &per_key);
  const unsigned long typed = symbols && per_key > 0 ? symbols[0] : NoSymbol;
  if (symbols) XFree(symbols);
  XCloseDisplay(x);
  return typed;
}

// On a French (AZERTY) layout set before the guide starts, the key
// labelled M (where the US board has its semicolon) opens the map from a
// park's page, as the letter it types says; and a layout changed while the
// guide runs counts from the next key. Keys go by their code, so that the
// layout decides what they type.
TEST_F(XvfbTest, TheKeyLabelledMOpensTheMapOnTheLayoutInForce) {
  ASSERT_TRUE(x_->started()) << x_->log("xvfb.log");
  const auto setxkbmap = testing::find_program("setxkbmap");
  if (!setxkbmap) GTEST_SKIP() << "needs setxkbmap";
  // The server starts with the US layout: its places name the keys.
  const unsigned semicolon_place = key_typing(x_->display(), XK_semicolon);
  const unsigned m_place = key_typing(x_->display(), XK_m);
  ASSERT_NE(0u, semicolon_place);
  ASSERT_NE(0u, m_place);
  auto set_layout = [&](const char* layout) {
    return testing::output_of({setxkbmap->string(), "-display", x_->display(), layout}, x_->display()).has_value();
  };
  ASSERT_TRUE(set_layout("fr"));
  ASSERT_EQ(XK_m, typed_by(x_->display(), semicolon_place)) << "the French layout is not in force";

  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(window_id));
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  auto press = [&](const std::string& key) { return xdotool({"key", key}).has_value(); };
  auto list_shown = [](const testing::ScreenDump& d) { return shows_colour(d, 0x5555FF); };
  auto open_details = [&] {
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(screen_shows([&](const testing::ScreenDump& d) { return !list_shown(d); }))
        << "the park's page never appeared\n" << x_->log("parkguide.log");
  };
  ASSERT_TRUE(press({"space"}));
  ASSERT_TRUE(screen_shows(list_shown)) << "the list never appeared\n" << x_->log("parkguide.log");
  ASSERT_NO_FATAL_FAILURE(open_details());
  ASSERT_TRUE(press(std::to_string(semicolon_place)));
  ASSERT_TRUE(screen_shows(shows_picture)) << "the map never appeared on the French layout\n"
                                           << x_->log("parkguide.log");

  // Any key leaves the map for the list; there the layout becomes US.
  ASSERT_TRUE(press({"space"}));
  ASSERT_TRUE(screen_shows(list_shown)) << "the list never came back\n" << x_->log("parkguide.log");
  ASSERT_TRUE(set_layout("us"));
  ASSERT_EQ(XK_m, typed_by(x_->display(), m_place)) << "the US layout is not in force";
  ASSERT_NO_FATAL_FAILURE(open_details());
  ASSERT_TRUE(press(std::to_string(m_place)));
  EXPECT_TRUE(screen_shows(shows_picture)) << "the map never appeared after the change to US\n"
                                           << x_->log("parkguide.log");
}


// The class a window gives the desktop (its res_class), by which the
// desktop finds the window's launcher; empty when it has none.
std::string window_class(const std::string& display, const std::string& window_id) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return {};
  std::string name;
  XClassHint hint{};
  if (XGetClassHint(x, std::stoul(window_id), &hint)) {
    if (hint.res_class) name = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  XCloseDisplay(x);
  return name;
}

// The window carries the launcher's icon, pixel for pixel, and the class
// that names the launcher.
TEST_F(XvfbTest, TheWindowHasTheGuidesIconAndClass) {
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(window_id));
  EXPECT_EQ(window_class(x_->display(), window_id), KPG_APP_ID);
  std::vector<unsigned long> icon;
  // Drawn on a thread of its own, it comes a moment after the window.
  ASSERT_TRUE(eventually([&] { return !(icon = window_icon(x_->display(), window_id)).empty(); },
                         std::chrono::seconds(30)))
      << "the window has no icon\n" << x_->log("parkguide.log");
  ASSERT_GE(icon.size(), 2u);
  const int size = static_cast<int>(icon[0]);
  ASSERT_EQ(icon[1], icon[0]) << "a square icon";
  ASSERT_EQ(icon.size(), 2u + static_cast<std::size_t>(size * size));
  const guide_icon::Image artwork = guide_icon::draw(size);
  int differing = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(size * size); ++i) {
    const std::uint8_t* p = &artwork.rgba[4 * i];
    const unsigned long argb = static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[0]) << 16 |
                               static_cast<unsigned long>(p[1]) << 8 | p[2];
    if ((icon[2 + i] & 0xFFFFFFFFul) != argb) ++differing;
  }
  EXPECT_EQ(differing, 0) << "of " << size * size << " pixels";
}

// The lock lights as the server has them, read for a window that has never
// had the keyboard (it is hidden): the title waits for no window manager.
// (Scroll Lock is left out: the usual keymaps give its key no light.)
// Each reading is made in a child, which leaves with the X libraries' own
// allocations unfreed.
std::optional<int> lock_flags_of_a_hidden_window(const std::string& display) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    int result = -1;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      if (SDL_Window* window = SDL_CreateWindow("locks", 0, 0, 64, 48, SDL_WINDOW_HIDDEN)) {
        if (const std::optional<std::uint8_t> flags = x11_lock_flags(window)) result = *flags;
      }
    }
    const ssize_t written = ::write(pipe_fds[1], &result, sizeof result);
    ::_exit(written == sizeof result ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  int result = -1;
  const ssize_t got = ::read(pipe_fds[0], &result, sizeof result);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (got != sizeof result || result < 0) return std::nullopt;
  return result;
}

TEST_F(XvfbTest, LockStatesComeFromTheServerWithoutTheKeyboardFocus) {
  ASSERT_TRUE(x_->started()) << x_->log("xvfb.log");
  struct Step {
    const char* key;  // pressed before the reading; none for the first
    int flags;
  } steps[] = {
      {nullptr, 0},
      {"Caps_Lock", kCapsLockFlag},
      {"Num_Lock", kCapsLockFlag | kNumLockFlag},
      {"Caps_Lock", kNumLockFlag},
  };
  for (const Step& step : steps) {
    if (step.key) {
      ASSERT_TRUE(xdotool({"key", step.key})) << step.key;
    }
    EXPECT_EQ(lock_flags_of_a_hidden_window(x_->display()), std::optional<int>(step.flags))
        << "after " << (step.key ? step.key : "nothing");
  }
}

// Destroyed by another program (no window manager asks it to close first),
// the window ends the guide as a close does: status 0, no X error.
TEST_F(XvfbTest, AWindowDestroyedFromOutsideEndsTheGuideAsAClose) {
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(window_id));
  // Once the title shows (light grey on black): the guide is waiting.
  ASSERT_TRUE(screen_shows([](const testing::ScreenDump& d) { return shows_colour(d, 0xAAAAAA); }))
      << x_->log("parkguide.log");
  ASSERT_TRUE(xdotool({"windowclose", window_id}));
  const std::optional<int> status = program_->wait(std::chrono::seconds(30));
  ASSERT_TRUE(status) << "the guide went on without its window";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(0, WEXITSTATUS(*status)) << x_->log("parkguide.log");
  EXPECT_EQ(x_->log("parkguide.log").find("X Error"), std::string::npos) << x_->log("parkguide.log");
}

// With no display to reach, or one that never answers (a forwarding whose
// tunnel is gone, a stopped server, a stranger on its socket), --window
// fails with a message and status 1, within the time a display is given,
// rather than opening SDL's invisible off-screen window or waiting for ever.
TEST_F(XvfbTest, WithoutADisplayThatAnswersTheWindowFailsWithTheReason) {
  // A display nobody serves: the test servers take no TCP connections.
  const std::string dead = "127.0.0.1:57";
  struct Case {
    std::string what;
    std::map<std::string, std::string> env;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"no DISPLAY", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, nullptr},
      {"a DISPLAY nobody serves", {{"DISPLAY", dead}, {"WAYLAND_DISPLAY", ""}}, nullptr},
  };
  std::vector<std::unique_ptr<FakeXServer>> servers;
  for (const HostileDisplay& hostile : kHostileDisplays) {
    servers.push_back(std::make_unique<FakeXServer>(hostile.kind, hostile.tcp));
    ASSERT_TRUE(servers.back()->started()) << hostile.what;
    // Garbage is refused at once; the others keep libX11 waiting.
    cases.push_back({hostile.what,
                     {{"DISPLAY", servers.back()->display()}, {"WAYLAND_DISPLAY", ""}},
                     hostile.kind == FakeXServer::Kind::kGarbage ? nullptr : "did not answer"});
  }
  TempFolder folder;
  SilentWaylandSocket wayland(folder.path() / "wayland-silent");
  ASSERT_TRUE(wayland.started());
  cases.push_back({"a Wayland socket that never answers",
                   {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", wayland.path().string()}},
                   "did not answer"});
  const fs::path log = folder.path() / "parkguide.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto env = c.env;
    env["SDL_VIDEODRIVER"] = "";
    env["SDL_AUDIODRIVER"] = "dummy";
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    Child program({(fs::path(KPG_BINARY_DIR) / "parkguide").string(), "--window",
                   (fs::path(KPG_SOURCE_DIR) / "data").string()},
                  env, log);
    const std::optional<int> status = program.wait(std::chrono::seconds(20));
    std::ifstream in(log);
    const std::string said{std::istreambuf_iterator<char>(in), {}};
    ASSERT_TRUE(status) << "the guide went on with no display to show it";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(1, WEXITSTATUS(*status));
    EXPECT_NE(said.find("parkguide: cannot open the display"), std::string::npos) << said;
    if (c.reason) {
      EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
  }
}

// What row 2 of the 25-row picture shows, column by column, in a window at
// `place`: whether any pixel is lit; the window beyond the picture counts
// as columns 0 and 81.
std::vector<bool> row_two(const ScreenDump& dump, const WindowPlace& place) {
  // The 25-row picture (720 x 400) as this window scales it.
  ScreenImage picture;
  picture.resize(720, 400);
  WindowFrame layout;
  layout.resize(place.width, place.height);
  layout.show_all(picture);
  auto cell = [&](int row, int column) {
    return CellPixels{place.x + layout.columns_of_dot((column - 1) * 9).first,
                      place.x + layout.columns_of_dot(column * 9 - 1).second,
                      place.y + layout.rows_of_line((row - 1) * 16).first,
                      place.y + layout.rows_of_line(row * 16 - 1).second};
  };
  std::vector<bool> lit(82, false);
  const CellPixels first = cell(2, 1);
  for (int y = std::max(first.top, 0); y < std::min(first.bottom, dump.height()); ++y) {
    for (int x = std::max(place.x, 0); x < std::min(place.x + place.width, dump.width()); ++x) {
      if (dump.rgb(x, y) == 0) continue;
      int column = 0;
      if (x >= cell(2, 80).right) column = 81;
      else if (x >= first.left) column = 1 + (x - first.left) * 80 / (cell(2, 80).right - first.left);
      lit[static_cast<std::size_t>(column)] = true;
    }
  }
  return lit;
}

void XvfbTest::title_shown_in_place(const std::string& window_id, WindowPlace& place,
                                    const std::function<bool(const WindowPlace&)>& place_wanted) {
  const std::string title = "Kestovarrien Provincial Parks Guide";
  std::vector<bool> wanted(82, false);
  for (std::size_t i = 0; i < title.size(); ++i) wanted[22 + i] = title[i] != ' ';
  std::vector<bool> seen;
  const bool title_shown = eventually(
      [&] {
        place = place_of(window_id);
        if (place.width <= 0 || (place_wanted && !place_wanted(place))) return false;
        auto dump = x_->screen();
        if (!dump) return false;
        seen = row_two(*dump, place);
        return seen == wanted;
      },
      std::chrono::seconds(30));
  std::string columns;
  for (std::size_t c = 0; c < seen.size(); ++c) columns += seen[c] ? '#' : '.';
  ASSERT_TRUE(title_shown) << "window at " << place.x << "," << place.y << " " << place.width << "x"
                           << place.height << "; lit columns of row 2 (border, 1..80, border): " << columns
                           << "\n" << x_->log("parkguide.log");
}

// With no window manager (none runs on the test display) Alt+Enter makes
// the window cover the display, the picture laid out for it whole, and
// gives the window back as it was.
TEST_F(XvfbTest, AltEnterWithoutAWindowManagerCoversTheDisplayWithThePictureWhole) {
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(window_id));
  WindowPlace before;
  ASSERT_NO_FATAL_FAILURE(title_shown_in_place(window_id, before));
  const auto display = xdotool({"getdisplaygeometry"});
  ASSERT_TRUE(display);
  int display_width = 0, display_height = 0;
  ASSERT_EQ(2, std::sscanf(display->c_str(), "%d %d", &display_width, &display_height));
  ASSERT_LT(before.width, display_width) << "the test needs a window smaller than the display";

  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  ASSERT_TRUE(xdotool({"key", "alt+Return"}));
  WindowPlace full;
  ASSERT_NO_FATAL_FAILURE(title_shown_in_place(window_id, full, [&](const WindowPlace& p) {
    return p.x == 0 && p.y == 0 && p.width == display_width && p.height == display_height;
  }));

  ASSERT_TRUE(xdotool({"key", "alt+Return"}));
  WindowPlace after;
  ASSERT_NO_FATAL_FAILURE(title_shown_in_place(window_id, after, [&](const WindowPlace& p) {
    return p.x == before.x && p.y == before.y && p.width == before.width && p.height == before.height;
  }));
}

TEST_F(XvfbTest, TitleAppearsInItsRowAndAKeyReachesTheList) {
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(window_id));
  WindowPlace place;
  ASSERT_NO_FATAL_FAILURE(title_shown_in_place(window_id, place));

  // Any key but H leaves the title; the list draws its pointer in light blue.
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  ASSERT_TRUE(xdotool({"key", "space"}));
  const bool list_shown = eventually(
      [&] {
        auto dump = x_->screen();
        if (!dump) return false;
        for (int y = place.y; y < place.y + place.height; ++y)
          for (int x = place.x; x < place.x + place.width; ++x)
            if (dump->rgb(x, y) == 0x5555FF) return true;
        return false;
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(list_shown) << "the list's pointer never appeared\n" << x_->log("parkguide.log");

  // Told to stop, the window host ends the run as a closed window does.
  const std::optional<int> status = program_->stop(SIGTERM);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
  EXPECT_EQ(0, WEXITSTATUS(*status)) << x_->log("parkguide.log");
}

// The keypad in the search's line, as a user types it: with Num Lock
// pressed there (the list turned it off, as the PC's did), its digits and
// operators each type once, where the desktop's text of the key came as a
// second press; with Num Lock off again its operators still type, once.
// The line is read from the window's own pixels, glyph by glyph.
TEST_F(XvfbTest, EachKeypadKeyTypesOnceWithNumLockOnAndOff) {
  std::string window_id;
  ASSERT_NO_FATAL_FAILURE(open_window(window_id));
  WindowPlace place;
  ASSERT_NO_FATAL_FAILURE(title_shown_in_place(window_id, place));
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  auto press = [&](std::vector<std::string> keys) {
    keys.insert(keys.begin(), {"key", "--delay", "40"});
    return xdotool(keys).has_value();
  };
  // Keypad keys by their place: by name, xdotool presses Num Lock around
  // one whose name needs the other state.
  auto keypad = [&](std::vector<unsigned long> keysyms) {
    std::vector<std::string> places;
    for (unsigned long keysym : keysyms) places.push_back(std::to_string(key_typing(x_->display(), keysym)));
    return press(places);
  };
  ASSERT_TRUE(press({"space"}));
  ASSERT_TRUE(screen_shows([](const testing::ScreenDump& d) { return shows_colour(d, 0x5555FF); }))
      << "the list never appeared\n" << x_->log("parkguide.log");
  ASSERT_TRUE(press({"s"}));
  ASSERT_TRUE(screen_shows([](const testing::ScreenDump& d) { return !shows_colour(d, 0x5555FF); }))
      << "the search never appeared\n" << x_->log("parkguide.log");

  // The 43-row page in the window's picture area, as a picture to read.
  const TextGeometry geometry = text_geometry(80, 43);
  const PixelRect area = shown_area(geometry.image_width, geometry.image_height, place.width, place.height);
  ASSERT_EQ(geometry.image_width, area.width) << "not at one multiple";
  auto line_shows = [&](const std::string& text) {
    return eventually(
        [&] {
          std::optional<testing::ScreenDump> dump = x_->screen();
          if (!dump) return false;
          ScreenImage image;
          image.resize(geometry.image_width, geometry.image_height);
          for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) image.set(x, y, dump->rgb(place.x + area.x + x, place.y + area.y + y));
          const std::string typed = text + "  ";  // and nothing after it
          for (std::size_t i = 0; i < typed.size(); ++i)
            if (!testing::shows_glyph(image, geometry, 15, 24 + static_cast<int>(i), static_cast<std::uint8_t>(typed[i]),
                             Rgb8{0xAA, 0xAA, 0xAA}, Rgb8{0, 0, 0}))
              return false;
          return true;
        },
        std::chrono::seconds(20));
  };
  ASSERT_TRUE(line_shows("")) << "the search's line is not where it is looked for";
  ASSERT_TRUE(press({"Num_Lock"}));
  ASSERT_TRUE(keypad({XK_KP_1, XK_KP_5, XK_KP_0, XK_KP_Add, XK_KP_Subtract, XK_KP_Multiply, XK_KP_Divide, XK_KP_Decimal}));
  EXPECT_TRUE(line_shows("150+-*/.")) << "with Num Lock on\n" << x_->log("parkguide.log");
  ASSERT_TRUE(press({"Num_Lock"}));
  ASSERT_TRUE(keypad({XK_KP_Add, XK_KP_Multiply}));
  EXPECT_TRUE(line_shows("150+-*/.+*")) << "with Num Lock off\n" << x_->log("parkguide.log");
}

}  // namespace
}  // namespace kpg
