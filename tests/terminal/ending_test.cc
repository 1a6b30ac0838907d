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
#include <memory>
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
