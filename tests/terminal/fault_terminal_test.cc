// The guide in a real terminal (tmux) when things go wrong: the report over
// a picture cut short, signals while it is busy or while the fatal report waits,
// terminals it cannot drive, keys at the "too small" notice, a terminal that
// is not its controlling terminal, and the fatal report over the map, which
// must be read as text.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/pseudo_terminals.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/tmux_session.h"
#include "tests/terminal/wrapped_guide.h"

namespace kpg::testing {
namespace {

using Screen = TmuxSession::Screen;

const std::filesystem::path kBundled = std::filesystem::path(KPG_SOURCE_DIR) / "data";

bool screen_holds(const Screen& screen, std::string_view text) {
  for (const std::string& line : screen)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

class FaultTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
    for (const char* name : {"KSTVPARK.DAT", "KSTVMAP.DAT", "KSTVMAP.PIC"})
      if (!std::filesystem::exists(kBundled / name)) GTEST_SKIP() << "no bundled " << name;
    guide_ = binary_dir() / "parkguide";
    ASSERT_TRUE(std::filesystem::exists(guide_)) << guide_ << " is not built";
    fresh_data();
  }

  /// The bundled data files in a folder of the test's own.
  void fresh_data() {
    data_ = folder_.path() / "data";
    std::filesystem::remove_all(data_);
    std::filesystem::create_directory(data_);
    for (const char* name : {"KSTVPARK.DAT", "KSTVMAP.DAT", "KSTVMAP.PIC"})
      std::filesystem::copy_file(kBundled / name, data_ / name);
  }

  /// Starts the guide on data_ in a terminal of that size through a wrapper
  /// that records the terminal's modes before and after and prints
  /// "tty=same" or "tty=changed" and "exit=<status>" once it has ended.
  /// `term` is TERM; `prefix` goes before the guide's command (setsid).
  void start(int columns, int rows, const std::string& term = "tmux-256color", const std::string& prefix = "") {
    session_ = start_wrapped_guide(folder_.path(), columns, rows,
                                   "LC_ALL=C.UTF-8 TERM=" + term + " SDL_AUDIODRIVER=dummy", guide_, data_, prefix);
    ASSERT_TRUE(session_->started());
  }

  pid_t guide_pid() const { return wrapped_guide_pid(folder_.path()); }
  TmuxSession& session() { return *session_; }

  bool wait_for(std::string_view text) {
    return session_->wait_for([&](const Screen& screen) { return screen_holds(screen, text); });
  }
  bool wait_for_title() { return wait_for("Kestovarrien Provincial Parks Guide"); }
  /// From the title through the list and the first park's page to its map.
  bool open_map() {
    if (!wait_for_title()) return false;
    session_->type("x");
    if (!wait_for("\u25BA")) return false;
    session_->send("Enter");
    if (!wait_for("Press <M> for a map")) return false;
    session_->type("m");
    return true;
  }

  using Ending = GuideEnding;
  Ending wait_for_end() { return wait_for_wrapped_guide_end(*session_); }
  /// The report drops keys typed during its first moments: a key again and
  /// again until the guide has ended.
  Ending answer_report() {
    session_->wait_for([&](const Screen& screen) {
      if (screen_holds(screen, "exit=")) return true;
      session_->type("x");
      return false;
    });
    return wait_for_end();
  }
  void expect_terminal_as_found(const Ending& ending) {
    EXPECT_EQ("same", ending.tty) << "the terminal's modes changed";
    EXPECT_EQ("0", session_->format("#{alternate_on}")) << "still in full-screen mode";
    EXPECT_EQ("1", session_->format("#{cursor_flag}")) << "the cursor is still hidden";
  }

  /// The picture's header and 3 of the 64,000 bytes it announces.
  void cut_picture_short() {
    std::ofstream(data_ / "KSTVMAP.PIC", std::ios::binary | std::ios::trunc)
        << std::string("\xFD\x00\xA0\x00\x00\x00\xFA", 7) << "cut";
  }

  TempFolder folder_;
  std::filesystem::path guide_;
  std::filesystem::path data_;
  std::unique_ptr<TmuxSession> session_;
};

// A picture cut short: what it had is drawn, and the report over it must be
// read as text, which only a real terminal shows (the other files that
// cannot be read, and where, are the headless scenarios').
TEST_F(FaultTerminal, TheReportOverAPictureCutShortIsReadAsText) {
  cut_picture_short();
  start(80, 43);
  ASSERT_TRUE(open_map()) << ::testing::PrintToString(session().screen());
  const std::string line_start = "Bad file mode in line";
  ASSERT_TRUE(session().wait_for([&](const Screen& screen) {
    return screen_holds(screen, line_start) && screen_holds(screen, " of module KSTVPK20 at address ") &&
           screen_holds(screen, "Hit any key to return to system");
  })) << ::testing::PrintToString(session().screen());
  Ending ending = answer_report();
  EXPECT_EQ(1, ending.status);
  expect_terminal_as_found(ending);
  EXPECT_TRUE(screen_holds(session().screen(), line_start)) << "the line is not on standard error";
}

// A signal, or the terminal going away, while the report waits for its key:
// the run ends with the signal's status and the report's line still goes to
// standard error.
TEST_F(FaultTerminal, SignalsWhileTheReportWaitsKeepItsLine) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(data_ / "KSTVPARK.DAT");
    start(80, 43);
    ASSERT_TRUE(wait_for_title());
    session().type("x");
    ASSERT_TRUE(wait_for("Hit any key to return to system")) << ::testing::PrintToString(session().screen());
    ASSERT_EQ(0, kill(guide_pid(), signal));
    Ending ending = wait_for_end();
    EXPECT_EQ(128 + signal, ending.status);
    expect_terminal_as_found(ending);
    EXPECT_TRUE(screen_holds(session().screen(), "File not found in line 56 of module KSTVPK20 at address "))
        << ::testing::PrintToString(session().screen());
    session_.reset();
  }
}

// A signal while the program reads a long park file (a single field of a
// gigabyte, seconds of reading with no wait between) ends it at once: no
// report of the file's end comes, which would be seen only after the read.
TEST_F(FaultTerminal, ASignalDuringALongLoadEndsItAtOnce) {
  const std::filesystem::path park_file = data_ / "KSTVPARK.DAT";
  std::filesystem::remove(park_file);
  std::ofstream(park_file, std::ios::binary) << '"';
  std::filesystem::resize_file(park_file, std::uintmax_t{1} << 30);  // sparse: nothing written
  for (int signal : {SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(signal);
    start(80, 43);
    ASSERT_TRUE(wait_for_title());
    session().type("x");
    ASSERT_TRUE(wait_for("Loading List of Parks")) << ::testing::PrintToString(session().screen());
    ASSERT_EQ(0, kill(guide_pid(), signal));
    Ending ending = wait_for_end();
    EXPECT_EQ(128 + signal, ending.status);
    expect_terminal_as_found(ending);
    EXPECT_FALSE(screen_holds(session().screen(), "Input past end of file")) << "the load was not cut short";
    session_.reset();
  }
}

TEST_F(FaultTerminal, TerminalsWithoutCursorAddressingAreRefused) {
  start(80, 43, "dumb");
  Ending ending = wait_for_end();
  EXPECT_EQ(1, ending.status);
  EXPECT_EQ("same", ending.tty);
  EXPECT_TRUE(screen_holds(session().screen(), "parkguide: the terminal (TERM) cannot move its cursor"))
      << ::testing::PrintToString(session().screen());
}

// Keys typed while the notice covers the screen are dropped: Enter, M and
// Esc would otherwise open a park, its map or end the guide unseen.
TEST_F(FaultTerminal, KeysAtTheNoticeAreDropped) {
  start(80, 43);
  ASSERT_TRUE(wait_for_title());
  session().type("x");
  ASSERT_TRUE(wait_for("\u25BA"));
  const Screen list = session().screen();
  session().tmux({"resize-window", "-x", "80", "-y", "30"});
  ASSERT_TRUE(wait_for("Please make the terminal at least 80 x 43")) << ::testing::PrintToString(session().screen());
  for (const char* key : {"Down", "Enter", "m", "Escape"}) session().send(key);
  session().tmux({"resize-window", "-x", "80", "-y", "43"});
  ASSERT_TRUE(session().wait_for([&](const Screen& screen) { return screen == list; }))
      << ::testing::PrintToString(session().screen());
  session().send("Escape");
  EXPECT_EQ(0, wait_for_end().status);
}

// Started with setsid, the guide's terminal is not its controlling terminal
// and no SIGWINCH comes: it notices the new sizes by itself.
TEST_F(FaultTerminal, WithoutAControllingTerminalResizesAreNoticed) {
  if (run_command({"setsid", "--version"}).status != 0) GTEST_SKIP() << "no setsid";
  start(80, 43, "tmux-256color", "setsid");
  ASSERT_TRUE(wait_for_title());
  const Screen title = session().screen();
  session().tmux({"resize-window", "-x", "80", "-y", "20"});  // the title has 25 rows
  EXPECT_TRUE(wait_for("Please make the terminal at least 80 x 25")) << ::testing::PrintToString(session().screen());
  session().tmux({"resize-window", "-x", "80", "-y", "43"});
  EXPECT_TRUE(session().wait_for([&](const Screen& screen) { return screen == title; }))
      << ::testing::PrintToString(session().screen());
  session().type("x");
  EXPECT_TRUE(wait_for("\u25BA"));
  session().send("Escape");
  EXPECT_EQ(0, wait_for_end().status);
}

}  // namespace
}  // namespace kpg::testing
