// A terminal that stops reading while the guide writes the map to it (a
// stalled connection): the guide's main thread waits in its write, and a
// quit signal must still end the run with 128 + n, the terminal's modes as
// found, within a second.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/pseudo_terminals.h"
#include "tests/terminal/bundled_map.h"

namespace kpg::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

/// The guide on a pseudo-terminal of its own, started with execve (the
/// test process has threads; nothing but async-signal-safe calls between
/// fork and exec).
class GuideOnPty {
 public:
  GuideOnPty(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    const std::string guide = (binary_dir() / "parkguide").string();
    const std::string data = bundled_data().string();
    std::vector<std::string> environment = {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "SDL_AUDIODRIVER=dummy"};
    if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(guide.c_str()), const_cast<char*>("--terminal"),
                               const_cast<char*>(data.c_str()), nullptr};
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave, &found_);
    pid_ = fork();
    if (pid_ == 0) {
      if (login_tty(slave) == 0) execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(slave);
  }
  ~GuideOnPty() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  GuideOnPty(const GuideOnPty&) = delete;
  GuideOnPty& operator=(const GuideOnPty&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  /// The modes of the guide's side of the terminal now, and at the start.
  termios modes() const {
    termios now{};
    tcgetattr(master_, &now);
    return now;
  }
  const termios& found() const { return found_; }

  void type(std::string_view keys) const { ASSERT_EQ(static_cast<ssize_t>(keys.size()), write(master_, keys.data(), keys.size())); }
  /// Reads until the output holds `text` (false after 10 s).
  bool read_until(std::string_view text) {
    const auto give_up = Clock::now() + 10s;
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() > give_up || !read_some(100ms)) {
        if (Clock::now() > give_up) return false;
      }
    }
    return true;
  }
  /// Reads until at least `count` more bytes have come (false after 10 s).
  bool read_bytes(std::size_t count) {
    const std::size_t want = output_.size() + count;
    const auto give_up = Clock::now() + 10s;
    while (output_.size() < want)
      if (!read_some(100ms) && Clock::now() > give_up) return false;
    return true;
  }
  /// Reads everything until the guide has closed its side.
  void read_to_end() {
    while (read_some(200ms)) {
    }
  }
  /// The exit status once the guide has ended, waiting at most `limit`.
  std::optional<int> wait_end(Clock::duration limit) {
    const auto give_up = Clock::now() + limit;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      if (Clock::now() > give_up) return std::nullopt;
      std::this_thread::sleep_for(1ms);
    }
  }

 private:
  bool read_some(Clock::duration timeout) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count())) <= 0)
      return false;
    char buffer[8192];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios found_{};
  std::string output_;
};

/// Whether the process's main thread is inside a write(2) now, as the
/// kernel tells it; nullopt where /proc does not say.
std::optional<bool> in_write(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  if (!(file >> number)) return std::nullopt;
  return number == "1";
}

TEST(StalledTerminal, AQuitSignalEndsTheRunWithinASecond) {
  if (!have_bundled_map()) GTEST_SKIP() << "no bundled map";
  KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
  ASSERT_TRUE(std::filesystem::exists(binary_dir() / "parkguide"));
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    // Wide, so that the map in symbols is several times what the
    // pseudo-terminal buffers.
    GuideOnPty guide(240, 80);
    ASSERT_TRUE(guide.started());
    ASSERT_TRUE(guide.read_until("Kestovarrien"));
    guide.type("x");
    ASSERT_TRUE(guide.read_until("\u25BA"));
    guide.type("\r");
    ASSERT_TRUE(guide.read_until("<M>"));
    guide.type("m");
    // Some of the map, then the terminal reads no more.
    ASSERT_TRUE(guide.read_bytes(4096));
    const auto stalled_by = Clock::now() + 5s;
    std::optional<bool> writing;
    while ((writing = in_write(guide.pid())) == false && Clock::now() < stalled_by)
      std::this_thread::sleep_for(5ms);
    ASSERT_NE(writing, false) << "the guide never waited in a write: the map fitted in the terminal's buffer";

    const auto signalled = Clock::now();
    ASSERT_EQ(0, kill(guide.pid(), signal));
    const std::optional<int> status = guide.wait_end(5s);
    const auto took = Clock::now() - signalled;
    ASSERT_TRUE(status.has_value()) << "still running 5 s after the signal";
    EXPECT_EQ(128 + signal, *status);
    EXPECT_LT(took, 1s) << std::chrono::duration<double, std::milli>(took).count() << " ms";
    const termios modes = guide.modes();
    EXPECT_EQ(guide.found().c_lflag, modes.c_lflag) << "the terminal's modes not put back";
    EXPECT_EQ(guide.found().c_iflag, modes.c_iflag);
    EXPECT_EQ(guide.found().c_oflag, modes.c_oflag);
    guide.read_to_end();
  }
}

}  // namespace
}  // namespace kpg::testing
