// The keys in kitty (on software OpenGL, on a virtual display), which offers
// its keyboard protocol: with the user's Caps Lock on, the S key alone opens
// the search; with Num Lock on, keypad 2 moves the list's pointer; after Esc
// the shell gets plain keys again, and nothing the terminal answered to the
// guide's queries shows on the screen or reaches the shell. The screen's
// text is read through kitty's remote control.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/pseudo_terminals.h"
#include "tests/support/temp_folder.h"
#include "tests/support/writable_home.h"
#include "tests/terminal/emulator_session.h"

namespace kpg::testing {
namespace {

std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

class KittyKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EmulatorSession::available("kitty")) GTEST_SKIP() << "kitty, xdotool or Xvfb is not installed";
    KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
    KPG_SKIP_WITHOUT_WRITABLE_HOME("kitty");
    kitty_ = *find_program("kitty");
    guide_ = binary_dir() / "parkguide";
    ASSERT_TRUE(std::filesystem::exists(guide_)) << guide_ << " is not built";
    // The guide starts once the test has set the lock keys, so that they
    // are the user's before it; after it, the shell reads one line.
    const std::filesystem::path wrapper = folder_.path() / "wrapper.sh";
    std::ofstream(wrapper) << "cd " << shell_quote(folder_.path().string()) << "\n"
                           << "while [ ! -e go ]; do sleep 0.05; done\n"
                           << shell_quote(guide_.string()) << ' ' << shell_quote((std::filesystem::path(KPG_SOURCE_DIR) / "data").string())
                           << "\n"
                           << "echo \"exit=$?\"\n"
                           << "IFS= read -r line\n"
                           << "printf '%s' \"$line\" > shell.txt\n"
                           << "echo shell-done\n"
                           << "exec sleep 600\n";
    socket_ = "unix:" + (folder_.path() / "kitty.sock").string();
    session_ = std::make_unique<EmulatorSession>(
        std::vector<std::string>{"kitty", "--config", "NONE", "-o", "allow_remote_control=yes", "--listen-on", socket_,
                                 "-o", "initial_window_width=80c", "-o", "initial_window_height=43c", "-o",
                                 "remember_window_size=no", "-o", "font_size=9", "sh", wrapper.string()},
        std::map<std::string, std::string>{{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"TERM", ""}, {"TMUX", ""},
                                           {"COLORTERM", ""}, {"TERM_PROGRAM", ""}, {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                           {"SDL_AUDIODRIVER", "dummy"},
                                           // The sound library's D-Bus keeps what it allocates to the end.
                                           {"ASAN_OPTIONS", "detect_leaks=0"},
                                           {"KPG_DEBUG_LOG", (folder_.path() / "debug.log").string()}});
    ASSERT_TRUE(session_->started());
  }

  /// The window's text, row by row, as kitty holds it; empty until its
  /// remote control answers.
  std::vector<std::string> screen() const {
    std::optional<std::string> text =
        output_of({kitty_.string(), "@", "--to", socket_, "get-text"}, session_->display().display());
    std::vector<std::string> rows;
    if (!text) return rows;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    return rows;
  }
  /// Waits (up to a minute) until row `row` (1-based; 0: any row) starts with
  /// `text`.
  bool wait_for_row(int row, const std::string& text) const {
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < give_up) {
      const std::vector<std::string> rows = screen();
      for (std::size_t at = 0; at < rows.size(); ++at)
        if ((row == 0 || static_cast<int>(at) + 1 == row) && rows[at].starts_with(text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool wait_for_file(const std::filesystem::path& file) const {
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(file) && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::filesystem::exists(file);
  }
  std::string everything() const {
    std::string text;
    for (const std::string& row : screen()) text += row + "\n";
    return text + "debug log:\n" + file_text(folder_.path() / "debug.log");
  }

  TempFolder folder_;
  std::filesystem::path kitty_;
  std::filesystem::path guide_;
  std::string socket_;
  std::unique_ptr<EmulatorSession> session_;
};

/// Bytes as C escapes, for a message.
std::string escaped(const std::string& bytes) {
  std::string text;
  for (const unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      text += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      text += code;
    }
  }
  return text;
}

constexpr const char* kPointer = "\u25BA";

TEST_F(KittyKeys, LocksAsTheUserHasThemTheKeypadAndPlainKeysAfterwards) {
  // The window is up once its remote control answers.
  const auto give_up = Clock::now() + std::chrono::seconds(60);
  while (screen().empty() && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(screen().empty()) << session_->log();
  ASSERT_TRUE(session_->key("Caps_Lock"));
  ASSERT_TRUE(session_->key("Num_Lock"));
  std::ofstream(folder_.path() / "go") << "";

  ASSERT_TRUE(wait_for_row(2, "                     Kestovarrien Provincial Parks Guide")) << everything();
  ASSERT_TRUE(session_->key("x"));
  ASSERT_TRUE(wait_for_row(1, kPointer)) << everything();

  // Keypad 2 with Num Lock on: the list forces Num Lock off, so it is Down.
  ASSERT_TRUE(session_->key("KP_2"));
  ASSERT_TRUE(wait_for_row(2, kPointer)) << everything();

  // The S key alone with Caps Lock on: the list forces Caps Lock on, and the
  // key is the S key alone, not Shift with it.
  ASSERT_TRUE(session_->key("s"));
  ASSERT_TRUE(wait_for_row(15, "Enter search criteria:")) << everything();
  ASSERT_TRUE(session_->key("1"));
  ASSERT_TRUE(session_->key("Return"));
  ASSERT_TRUE(wait_for_row(0, "Press any key.")) << everything();
  ASSERT_TRUE(session_->key("x"));
  ASSERT_TRUE(wait_for_row(2, kPointer)) << everything();

  ASSERT_TRUE(session_->key("Escape"));
  ASSERT_TRUE(wait_for_row(1, "exit=0")) << everything();
  ASSERT_TRUE(session_->key("Caps_Lock"));
  ASSERT_TRUE(session_->key("Num_Lock"));
  ASSERT_TRUE(session_->type("abc"));
  ASSERT_TRUE(session_->key("Return"));
  ASSERT_TRUE(wait_for_file(folder_.path() / "shell.txt")) << everything();
  ASSERT_TRUE(wait_for_row(3, "shell-done")) << everything();
  EXPECT_EQ("abc", file_text(folder_.path() / "shell.txt")) << "the shell got keys in the guide's protocol";
  // The first rows: the guide's end, the typed line echoed, the shell's
  // report; none of the terminal's answers.
  const std::vector<std::string> rows = screen();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ("exit=0", rows[0].substr(0, rows[0].find_last_not_of(' ') + 1));
  EXPECT_EQ("abc", rows[1].substr(0, rows[1].find_last_not_of(' ') + 1));
  for (std::size_t row = 3; row < rows.size(); ++row)
    EXPECT_EQ(std::string::npos, rows[row].find_first_not_of(' ')) << "row " << row + 1 << ": " << rows[row];
}

// xterm, which sends what a key typed and no lock states: with the user's
// Caps Lock on it sends "S" for the S key alone, and the guide, reading the
// lock from the display xterm runs on, opens the search. Seen on the
// screen: the list's light blue pointer goes when the search's page shows.
TEST(XtermKeys, TheSKeyAloneOpensTheSearchWithTheUsersCapsLock) {
  if (!EmulatorSession::available("xterm")) GTEST_SKIP() << "xterm, xdotool or Xvfb is not installed";
  KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
  KPG_SKIP_WITHOUT_WRITABLE_HOME("xterm");
  const std::filesystem::path guide = binary_dir() / "parkguide";
  ASSERT_TRUE(std::filesystem::exists(guide)) << guide << " is not built";
  TempFolder folder;
  const std::filesystem::path log = folder.path() / "debug.log";
  EmulatorSession session({"xterm", "-tn", "xterm-256color", "-geometry", "80x43", "-fa", "DejaVu Sans Mono", "-fs", "9", "-e", guide.string(),
                           (std::filesystem::path(KPG_SOURCE_DIR) / "data").string()},
                          {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"TERM", ""}, {"TMUX", ""}, {"COLORTERM", ""},
                           {"SDL_AUDIODRIVER", "dummy"},
                                    // The sound library's D-Bus keeps what it allocates to the end.
                                    {"ASAN_OPTIONS", "detect_leaks=0"}, {"KPG_DEBUG_LOG", log.string()}});
  ASSERT_TRUE(session.started());
  // The pointer, the one light blue thing on the list: pixels of its
  // glyph, smoothed into the black around it, much bluer than grey.
  auto pointer_pixels = [](const ScreenDump& screen) {
    int count = 0;
    for (int y = 0; y < std::min(1000, screen.height()); ++y) {
      for (int x = 0; x < std::min(900, screen.width()); ++x) {
        const std::uint32_t rgb = screen.rgb(x, y);
        const int red = rgb >> 16 & 255, green = rgb >> 8 & 255, blue = rgb & 255;
        count += blue > red + 40 && blue > green + 40;
      }
    }
    return count;
  };
  auto title = session.wait_for([](const ScreenDump& screen) {
    for (int y = 0; y < std::min(200, screen.height()); ++y)
      for (int x = 0; x < std::min(900, screen.width()); ++x)
        if (screen.rgb(x, y) != 0 && screen.rgb(x, y) != 0xFFFFFF) return true;
    return false;
  });
  ASSERT_TRUE(title) << session.log() << file_text(log);
  ASSERT_TRUE(session.key("Caps_Lock"));
  ASSERT_TRUE(session.type("x"));
  ASSERT_TRUE(session.wait_for([&](const ScreenDump& screen) { return pointer_pixels(screen) > 5; }))
      << "no list; " << file_text(log);
  ASSERT_TRUE(session.key("s"));
  EXPECT_TRUE(session.wait_for([&](const ScreenDump& screen) { return pointer_pixels(screen) == 0; },
                               std::chrono::seconds(20)))
      << "the search did not open; " << file_text(log);
  EXPECT_NE(std::string::npos, file_text(log).find("key s locks: caps")) << file_text(log);
  ASSERT_TRUE(session.key("Caps_Lock"));
}

// xterm with the user's Num Lock: asked to leave its own Num Lock handling,
// it sends the keypad's keys apart from the main row's digits, and the
// guide, reading Num Lock from the display xterm runs on, makes of each the
// PC's key. Num Lock is changed where a user would (before the guide, and
// on a park's page), not during the list's own wait, where the PC's Num
// Lock key turns the list's forced state for that one key. In the list
// keypad 2 and 8 move the pointer whatever the user's Num Lock, while the
// main row's 2 beeps; in the search's entry, with the user's Num Lock on,
// keypad 2 types its digit. After the guide, xterm's Num Lock handling is
// the user's again: the keypad types digits to the shell. The pointer (the
// one light blue thing on the list) and the results' blue line are found
// on the screen; the keys and lock changes the guide took are read from
// its debug log.
TEST(XtermKeys, TheKeypadApartFromTheMainRowWithNumLockOn) {
  if (!EmulatorSession::available("xterm")) GTEST_SKIP() << "xterm, xdotool or Xvfb is not installed";
  KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
  KPG_SKIP_WITHOUT_WRITABLE_HOME("xterm");
  const std::filesystem::path guide = binary_dir() / "parkguide";
  ASSERT_TRUE(std::filesystem::exists(guide)) << guide << " is not built";
  TempFolder folder;
  const std::filesystem::path log = folder.path() / "debug.log";
  const std::filesystem::path after = folder.path() / "after.bin";
  // The guide starts once the test has set Num Lock; after it, the keypad
  // in application mode (as a full-screen program would set it) and what
  // the next key sends, byte for byte.
  const std::filesystem::path wrapper = folder.path() / "wrapper.sh";
  std::ofstream(wrapper) << "cd " << shell_quote(folder.path().string()) << "\n"
                         << "while [ ! -e go ]; do sleep 0.05; done\n"
                         << shell_quote(guide.string()) << ' '
                         << shell_quote((std::filesystem::path(KPG_SOURCE_DIR) / "data").string()) << "\n"
                         << "printf '\\033='\n"
                         << "stty raw -echo\n"
                         << "exec cat > " << shell_quote(after.string()) << "\n";
  EmulatorSession session({"xterm", "-tn", "xterm-256color", "-geometry", "80x43", "-fa", "DejaVu Sans Mono", "-fs",
                           "9", "-e", "sh", wrapper.string()},
                          {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"TERM", ""}, {"TMUX", ""}, {"COLORTERM", ""},
                           {"SDL_AUDIODRIVER", "dummy"},
                           // The sound library's D-Bus keeps what it allocates to the end.
                           {"ASAN_OPTIONS", "detect_leaks=0"}, {"KPG_DEBUG_LOG", log.string()}});
  ASSERT_TRUE(session.started());

  // The mean row of light blue pixels (the pointer's glyph, smoothed into
  // the black around it), and the first pixel row mostly of the results'
  // blue background.
  auto pointer_y = [](const ScreenDump& screen) -> std::optional<double> {
    long sum = 0, count = 0;
    for (int y = 0; y < std::min(1000, screen.height()); ++y) {
      for (int x = 0; x < std::min(900, screen.width()); ++x) {
        const std::uint32_t rgb = screen.rgb(x, y);
        const int red = rgb >> 16 & 255, green = rgb >> 8 & 255, blue = rgb & 255;
        if (blue > red + 40 && blue > green + 40) sum += y, ++count;
      }
    }
    if (count <= 5) return std::nullopt;
    return static_cast<double>(sum) / static_cast<double>(count);
  };
  auto red_line_y = [](const ScreenDump& screen) -> std::optional<int> {
    for (int y = 0; y < std::min(1000, screen.height()); ++y) {
      int count = 0;
      for (int x = 0; x < std::min(900, screen.width()); ++x) {
        const std::uint32_t rgb = screen.rgb(x, y);
        count += (rgb >> 16 & 255) > 100 && (rgb >> 8 & 255) < 50 && (rgb & 255) < 50;
      }
      if (count > 50) return y;
    }
    return std::nullopt;
  };
  // The debug log from `from` on: a line the guide wrote after an earlier
  // step's is looked for only there.
  std::size_t from = 0;
  auto logged = [&](const std::string& line) {
    return eventually([&] { return file_text(log).find(line, from) != std::string::npos; }, std::chrono::seconds(30));
  };
  auto mark = [&] { from = file_text(log).size(); };

  // The window is up once the pointer's position answers.
  ASSERT_TRUE(eventually([&] { return session.key("Num_Lock"); }, std::chrono::seconds(30))) << session.log();
  std::ofstream(folder.path() / "go") << "";
  auto title = session.wait_for([](const ScreenDump& screen) {
    for (int y = 0; y < std::min(200, screen.height()); ++y)
      for (int x = 0; x < std::min(900, screen.width()); ++x)
        if (screen.rgb(x, y) != 0 && screen.rgb(x, y) != 0xFFFFFF) return true;
    return false;
  });
  ASSERT_TRUE(title) << session.log() << file_text(log);
  ASSERT_TRUE(logged("locks known: locks: num")) << "the guide does not read the display's locks; " << file_text(log);
  ASSERT_TRUE(logged("keypad apart")) << "xterm not asked for its keypad apart; " << file_text(log);
  ASSERT_TRUE(session.type("x"));
  std::optional<double> first_row;
  ASSERT_TRUE(session.wait_for([&](const ScreenDump& screen) { return (first_row = pointer_y(screen)).has_value(); }))
      << "no list; " << file_text(log);
  double cell = 0;  // a row's height in pixels, from the first move
  auto row_of = [&](double y) { return static_cast<int>(std::floor((y - *first_row) / cell + 0.5)) + 1; };
  // Whether text row `row` (1-based) holds anything but black (and the
  // window's white border).
  auto row_lit = [&](const ScreenDump& screen, int row) {
    const int top = static_cast<int>(*first_row + (row - 1.5) * cell), bottom = static_cast<int>(*first_row + (row - 0.5) * cell);
    for (int y = std::max(top, 0); y < std::min(bottom, screen.height()); ++y)
      for (int x = 0; x < std::min(640, screen.width()); ++x)
        if (screen.rgb(x, y) != 0 && screen.rgb(x, y) != 0xFFFFFF) return true;
    return false;
  };

  struct Case {
    const char* keycode;  ///< the key's place, whatever the layout makes of it
    const char* what;
    const char* decoded;  ///< the key the guide read
    int row;              ///< where the pointer then stands
  };
  int row = 1;
  auto press_in_list = [&](const Case& c) {
    SCOPED_TRACE(c.what);
    mark();
    ASSERT_TRUE(session.key(c.keycode));
    ASSERT_TRUE(logged(c.decoded)) << file_text(log).substr(from);
    if (c.row == row) {
      // A key that does not move the pointer beeps first: keys typed before
      // its tones are over are dropped, and the next move tells that this
      // key did not move it.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      return;
    }
    std::optional<double> y;
    ASSERT_TRUE(session.wait_for([&](const ScreenDump& screen) {
      y = pointer_y(screen);
      return y && (std::abs(*y - *first_row) > 3) != (c.row == 1);
    })) << file_text(log).substr(from);
    if (cell == 0) cell = *y - *first_row;
    ASSERT_GT(cell, 5) << "rows are further apart than that";
    EXPECT_EQ(c.row, row_of(*y));
    row = c.row;
  };

  const Case with_num_lock[] = {
      {"88", "keypad 2 with Num Lock on", "key <kp2> locks: num", 2},
      {"80", "keypad 8 with Num Lock on", "key <kp8> locks: num", 1},
      {"11", "the main row's 2 with Num Lock on", "key 2 locks: num", 1},  // a beep
  };
  for (const Case& c : with_num_lock) {
    press_in_list(c);
    if (::testing::Test::HasFatalFailure()) return;
  }

  // The search's entry has the user's Num Lock: keypad 2 types 2, and the
  // parks with picnic sites are found, the red line under them. The entry
  // drops the keys typed before it shows: its prompt on row 15, below it
  // nothing (where the list has names).
  mark();
  ASSERT_TRUE(session.key("s"));
  ASSERT_TRUE(session.wait_for([&](const ScreenDump& screen) {
    return !pointer_y(screen) && row_lit(screen, 15) && !row_lit(screen, 30);
  })) << "the search did not open; " << file_text(log).substr(from);
  ASSERT_TRUE(session.key("88"));
  ASSERT_TRUE(logged("key <kp2> locks: num")) << file_text(log).substr(from);
  ASSERT_TRUE(session.key("Return"));
  std::optional<int> red;
  ASSERT_TRUE(session.wait_for([&](const ScreenDump& screen) { return (red = red_line_y(screen)).has_value(); }))
      << file_text(log).substr(from);
  EXPECT_GT(row_of(*red + cell / 2), 2) << "no park found: the entry did not take keypad 2 as 2";
  ASSERT_TRUE(session.type("x"));
  ASSERT_TRUE(session.wait_for([&](const ScreenDump& screen) { return pointer_y(screen).has_value(); }));

  // Num Lock off on a park's page (its name on a light grey bar), then
  // the list again.
  auto grey_bar = [](const ScreenDump& screen) {
    int count = 0;
    for (int y = 0; y < std::min(1000, screen.height()); ++y)
      for (int x = 0; x < std::min(900, screen.width()); ++x) {
        const std::uint32_t rgb = screen.rgb(x, y);
        const int r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
        count += r == g && g == b && r > 150 && r < 200;
      }
    return count;
  };
  mark();
  ASSERT_TRUE(session.key("Return"));
  ASSERT_TRUE(session.wait_for([&](const ScreenDump& screen) { return !pointer_y(screen) && grey_bar(screen) > 300; }))
      << "no park's page; " << file_text(log).substr(from);
  ASSERT_TRUE(session.key("Num_Lock"));
  ASSERT_TRUE(logged("locks changed: locks: none")) << file_text(log).substr(from);
  ASSERT_TRUE(session.key("space"));
  ASSERT_TRUE(session.wait_for([&](const ScreenDump& screen) { return pointer_y(screen).has_value(); }));
  const Case without_num_lock[] = {
      {"88", "keypad 2 with Num Lock off", "key <down> locks: none", 2},
      {"11", "the main row's 2 with Num Lock off", "key 2 locks: none", 2},  // a beep
      {"80", "keypad 8 with Num Lock off", "key <up> locks: none", 1},
  };
  for (const Case& c : without_num_lock) {
    press_in_list(c);
    if (::testing::Test::HasFatalFailure()) return;
  }
  ASSERT_TRUE(session.key("Escape"));

  // The shell's program with the keypad in application mode and Num Lock
  // on gets the digit, as before the guide.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(after); }, std::chrono::seconds(30))) << file_text(log);
  ASSERT_TRUE(session.key("Num_Lock"));
  ASSERT_TRUE(eventually(
      [&] {
        return session.key("88") &&
               eventually([&] { return !file_text(after).empty(); }, std::chrono::seconds(1));
      },
      std::chrono::seconds(30)));
  EXPECT_EQ('2', file_text(after).front()) << "the keypad sent " << escaped(file_text(after));
}

}  // namespace
}  // namespace kpg::testing
