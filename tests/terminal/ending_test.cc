// How the guide ends in a real terminal (tmux) when something beside it
// fails: a sound device that hangs must not hold up Esc, and a crash
// anywhere (a module's constructor, a thread of a library) puts the
// terminal back, says so, and ends with the signal's status. The
// terminal's modes are read back by the wrapper after the end.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/programs.h"
#include "tests/support/pseudo_terminals.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/tmux_session.h"
#include "tests/terminal/wrapped_guide.h"

namespace kpg::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Screen = TmuxSession::Screen;

const fs::path kBundled = fs::path(KPG_SOURCE_DIR) / "data";
/// How soon after Esc the guide must have ended, whatever the sound does.
constexpr auto kEndWithin = 1s;

bool screen_holds(const Screen& screen, std::string_view text) {
  for (const std::string& line : screen)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// Polls `check` every 20 ms until it holds or `limit` has passed.
template <typename Check>
bool eventually(Check check, Clock::duration limit) {
  for (const auto give_up = Clock::now() + limit;; std::this_thread::sleep_for(20ms)) {
    if (check()) return true;
    if (Clock::now() >= give_up) return false;
  }
}

bool sdl_has_audio_driver(std::string_view name) {
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
    if (name == SDL_GetAudioDriver(i)) return true;
  return false;
}

class Ending : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
    for (const char* name : {"KSTVPARK.DAT", "KSTVMAP.DAT", "KSTVMAP.PIC"})
      if (!fs::exists(kBundled / name)) GTEST_SKIP() << "no bundled " << name;
    ASSERT_TRUE(fs::exists(binary_dir() / "parkguide")) << "build parkguide first";
    // The crashes leave no core files behind; tmux's server, started by
    // the test, hands the limit on to the guide.
    getrlimit(RLIMIT_CORE, &core_limit_);
    rlimit none = core_limit_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &none);
  }
  void TearDown() override { setrlimit(RLIMIT_CORE, &core_limit_); }

  void start(const fs::path& guide, const std::string& environment) {
    session_ = start_wrapped_guide(folder_.path(), 80, 43, "LC_ALL=C.UTF-8 TERM=tmux-256color " + environment, guide,
                                   kBundled);
    ASSERT_TRUE(session_->started());
  }
  bool wait_for(std::string_view text) {
    return session_->wait_for([&](const Screen& screen) { return screen_holds(screen, text); });
  }
  /// From the title to the list.
  bool open_list() {
    if (!wait_for("Kestovarrien Provincial Parks Guide")) return false;
    session_->type("x");
    return wait_for("\u25BA");
  }
  void expect_terminal_as_found(const GuideEnding& ending) {
    EXPECT_EQ("same", ending.tty) << "the terminal's modes changed";
    EXPECT_EQ("0", session_->format("#{alternate_on}")) << "still in full-screen mode";
    EXPECT_EQ("1", session_->format("#{cursor_flag}")) << "the cursor is still hidden";
  }

  TempFolder folder_;
  std::unique_ptr<TmuxSession> session_;
  rlimit core_limit_{};
};

// SDL's disk driver writing into a FIFO: one nobody opens (the device's
// opening never ends) and one whose reader never reads (the stream stops
// once the FIFO is full). Esc ends the guide at once, with status 0 and
// the terminal as found: the sound thread caught in the driver is let go.
TEST_F(Ending, EscEndsAtOnceWhateverTheSoundDeviceDoes) {
  if (!sdl_has_audio_driver("disk")) GTEST_SKIP() << "this SDL build has no disk audio driver";
  struct Case {
    const char* what;
    bool reader;
  } cases[] = {{"an opening that never ends", false}, {"a stream nobody takes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path fifo = folder_.path() / "sound";
    fs::remove(fifo);
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const int reader = c.reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    if (c.reader) {
      ASSERT_GE(reader, 0);
    }
    start(binary_dir() / "parkguide", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + shell_quote(fifo.string()));
    ASSERT_TRUE(open_list()) << ::testing::PrintToString(session_->screen());
    // Tones in the list and on a park's page, and back; each key once the
    // one before has been taken, as the list drops keys typed meanwhile.
    session_->send("Down");
    ASSERT_TRUE(session_->wait_for([](const Screen& screen) { return screen.size() > 1 && screen[1].starts_with("\u25BA"); }));
    session_->send("Enter");
    ASSERT_TRUE(wait_for("Press <M> for a map")) << ::testing::PrintToString(session_->screen());
    session_->type(" ");
    ASSERT_TRUE(wait_for("\u25BA")) << ::testing::PrintToString(session_->screen());
    if (c.reader) {
      // Until the FIFO is full: the driver's next write does not return.
      int held = 0;
      for (auto give_up = Clock::now() + 10s; Clock::now() < give_up; std::this_thread::sleep_for(10ms)) {
        int before = held;
        ASSERT_EQ(0, ioctl(reader, FIONREAD, &held));
        if (held > 0 && held == before) break;
      }
      ASSERT_GT(held, 0) << "the device never wrote";
    }
    const pid_t guide = wrapped_guide_pid(folder_.path());
    ASSERT_GT(guide, 0);
    const Clock::time_point sent = Clock::now();
    session_->send("Escape");
    while (kill(guide, 0) == 0 && Clock::now() - sent < 10s) std::this_thread::sleep_for(2ms);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
    const GuideEnding ending = wait_for_wrapped_guide_end(*session_);
    EXPECT_EQ(0, ending.status);
    expect_terminal_as_found(ending);
    EXPECT_LT(took, kEndWithin) << "Esc took " << took.count() << " ms to end the guide";
    session_.reset();
    if (reader >= 0) close(reader);
  }
}

// tmux 3.3a tells neither the cursor's shape nor its colour, but it tells
// the pane's text with its colours, the cursor's place and visibility and
// the pane's modes, and what the guide wrote can be read from the pane:
// after a run through the list, the search with Ins, a park's page and its
// map, the pane is as the shell had it (its line on row 19, the cursor
// below it, the terminal's own colours, no leftover text), every mode
// tmux tells is as before, and the guide sent nothing that sets the
// cursor's shape or colour, which it could not have given back.
TEST_F(Ending, TmuxsPaneAfterTheGuideIsAsTheShellHadIt) {
  const fs::path dir = folder_.path();
  std::ofstream(dir / "wrapper.sh") << "cd " << shell_quote(dir.string()) << "\n"
                                    << "export LC_ALL=C.UTF-8 TERM=tmux-256color SDL_AUDIODRIVER=dummy\n"
                                    << "stty -echo\n"
                                    << "printf '\\033[19;1Hthe shell before the guide\\033[20;1H'\n"
                                    << "touch ready\n"
                                    << "while [ ! -e go ]; do sleep 0.05; done\n"
                                    << shell_quote((binary_dir() / "parkguide").string()) << ' '
                                    << shell_quote(kBundled.string()) << "\n"
                                    << "echo $? > status\n"
                                    << "exec sleep 600\n";
  session_ = std::make_unique<TmuxSession>(80, 43, "sh " + shell_quote((dir / "wrapper.sh").string()));
  ASSERT_TRUE(session_->started());
  ASSERT_TRUE(eventually([&] { return fs::exists(dir / "ready"); }, 30s));
  const std::string modes =
      "#{cursor_flag} #{cursor_x},#{cursor_y} #{alternate_on} #{keypad_flag} #{keypad_cursor_flag} #{insert_flag} "
      "#{origin_flag} #{wrap_flag} #{scroll_region_upper}-#{scroll_region_lower} #{mouse_any_flag}#{mouse_button_flag}"
      "#{mouse_all_flag}#{mouse_sgr_flag}#{mouse_standard_flag}#{mouse_utf8_flag} #{pane_in_mode}";
  // Once the shell's line shows.
  ASSERT_TRUE(wait_for("the shell before the guide"));
  const Screen text = session_->screen(), colours = session_->screen(true);
  const std::string found = session_->format(modes);
  ASSERT_EQ(0, session_->tmux({"pipe-pane", "-O", "cat > " + shell_quote((dir / "sent").string())}).status);
  std::ofstream(dir / "go") << "";

  ASSERT_TRUE(open_list()) << ::testing::PrintToString(session_->screen());
  session_->type("s");
  ASSERT_TRUE(wait_for("Enter search criteria:")) << ::testing::PrintToString(session_->screen());
  session_->send("IC");  // Insert
  session_->type("1");
  session_->send("Enter");
  ASSERT_TRUE(wait_for("Press any key.")) << ::testing::PrintToString(session_->screen());
  session_->type("x");
  ASSERT_TRUE(wait_for("\u25BA")) << ::testing::PrintToString(session_->screen());
  session_->send("Enter");
  ASSERT_TRUE(wait_for("Press <M> for a map")) << ::testing::PrintToString(session_->screen());
  // The page and the map drop the keys typed before they wait: each key
  // again until it has acted.
  bool mapped = false;
  for (auto give_up = Clock::now() + 30s; !mapped && Clock::now() < give_up;) {
    session_->type("m");
    mapped = session_->wait_for([](const Screen& screen) { return !screen_holds(screen, "Press <M>"); }, 1s);
  }
  ASSERT_TRUE(mapped) << ::testing::PrintToString(session_->screen());
  bool listed = false;
  for (auto give_up = Clock::now() + 30s; !listed && Clock::now() < give_up;) {
    session_->type("x");
    listed = session_->wait_for([](const Screen& screen) { return screen_holds(screen, "\u25BA"); }, 1s);
  }
  ASSERT_TRUE(listed) << ::testing::PrintToString(session_->screen());
  // The list drops keys typed while it handles one: Esc until it ends.
  for (auto give_up = Clock::now() + 20s; !fs::exists(dir / "status") && Clock::now() < give_up;) {
    session_->send("Escape");
    eventually([&] { return fs::exists(dir / "status"); }, 500ms);
  }
  ASSERT_TRUE(eventually([&] { return file_text(dir / "status") == "0\n"; }, 10s)) << file_text(dir / "status");

  EXPECT_EQ(found, session_->format(modes)) << "(cursor shown, place, alternate screen, keypad, cursor keys, insert, "
                                               "origin, wrap, scroll region, mouse, pane mode)";
  EXPECT_EQ(text, session_->screen()) << "the pane's text";
  EXPECT_EQ(colours, session_->screen(true)) << "the pane's colours";
  session_->tmux({"pipe-pane"});
  const std::string sent = file_text(dir / "sent");
  EXPECT_NE(std::string::npos, sent.find("\x1b[?1049h")) << "the guide's output was not read";
  EXPECT_FALSE(std::regex_search(sent, std::regex("\x1b\\[[0-9]* q"))) << "a cursor shape sent";
  EXPECT_FALSE(std::regex_search(sent, std::regex("\x1b\\]12;[^?]"))) << "a cursor colour sent (not asked)";
  EXPECT_EQ(std::string::npos, sent.find("\x1b]112")) << "the cursor colour reset";
}

/// `folder`/bin/parkguide, a copy of the build's program, with `sound`
/// as the sound module beside it, as in a copied build folder.
fs::path guide_with_sound(const fs::path& folder, const fs::path& sound) {
  fs::create_directories(folder / "bin" / KPG_MODULES_DIR);
  fs::copy_file(binary_dir() / "parkguide", folder / "bin" / "parkguide");
  fs::copy_file(sound, folder / "bin" / KPG_MODULES_DIR / "sound.so");
  return folder / "bin" / "parkguide";
}

// A fatal signal at the first tone, where the sound module is loaded, in
// the guide's own thread and in another: the terminal's modes come back,
// full-screen mode ends, one line says what happened, and the status is
// the signal's.
TEST_F(Ending, ACrashPutsTheTerminalBackAndSaysHow) {
  struct Case {
    const char* what;
    const char* fault;  // the faulting module's KPG_TEST_FAULT
    int signal;
    const char* name;
  } cases[] = {
      {"a module whose constructor writes nowhere", "segv", SIGSEGV, "segmentation fault"},
      {"a module whose constructor's thread writes nowhere", "thread", SIGSEGV, "segmentation fault"},
      {"a module whose constructor reads past the end of a mapped file", "bus", SIGBUS, "bus error"},
      {"a module whose constructor divides by zero", "fpe", SIGFPE, "arithmetic fault"},
      {"a module whose constructor meets an illegal instruction", "ill", SIGILL, "illegal instruction"},
      {"a module whose constructor aborts", "abrt", SIGABRT, "aborted"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path guide = guide_with_sound(folder_.path() / ("copy" + std::to_string(run++)), KPG_FAULTING_MODULE);
    start(guide, std::string("KPG_TEST_FAULT=") + c.fault);
    ASSERT_TRUE(open_list()) << ::testing::PrintToString(session_->screen());
    session_->send("Down");  // the first tone: the sound module is loaded
    const GuideEnding ending = wait_for_wrapped_guide_end(*session_);
    EXPECT_EQ(128 + c.signal, ending.status);
    expect_terminal_as_found(ending);
    const std::string line = std::string("parkguide: crashed (") + c.name + "); the terminal has been restored";
    EXPECT_TRUE(screen_holds(session_->screen(), line)) << ::testing::PrintToString(session_->screen());
    session_.reset();
  }
}

// A library that complains on standard error while the guide's screen is
// up (a sound library that cannot make its folder, at the first tone) does
// not write over the screen: what it said is kept and shown after the end,
// on the user's screen again, and the guide goes on; the same at a crash.
TEST_F(Ending, WhatALibraryWritesToStandardErrorIsShownAfterTheScreenNotOverIt) {
  const std::string complaint = "sound library: cannot create its folder";
  struct Case {
    const char* what;
    const char* fault;
    int status;
  } cases[] = {
      {"Esc after the complaint", "chatter", 0},
      {"a crash after it", "chatter-then-segv", 128 + SIGSEGV},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path guide = guide_with_sound(folder_.path() / ("chatty" + std::to_string(run++)), KPG_FAULTING_MODULE);
    start(guide, std::string("KPG_TEST_FAULT=") + c.fault);
    ASSERT_TRUE(open_list()) << ::testing::PrintToString(session_->screen());
    session_->send("Down");  // the first tone: the sound module is loaded
    if (c.status == 0) {
      ASSERT_TRUE(wait_for("\u25BAAmbrevel Forest"))
          << ::testing::PrintToString(session_->screen());
      std::this_thread::sleep_for(200ms);
      EXPECT_FALSE(screen_holds(session_->screen(), complaint)) << ::testing::PrintToString(session_->screen());
      session_->send("Escape");
    }
    const GuideEnding ending = wait_for_wrapped_guide_end(*session_);
    EXPECT_EQ(c.status, ending.status);
    expect_terminal_as_found(ending);
    EXPECT_TRUE(screen_holds(session_->screen(), complaint)) << ::testing::PrintToString(session_->screen());
    session_.reset();
  }
}

}  // namespace
}  // namespace kpg::testing
