// The terminal host on a pseudo-terminal of the test's own: the bytes it
// writes, the keys it reads, signals, the resize request and the state it
// leaves the terminal in.
#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/terminal/terminal_answers.h"

namespace kpg {
namespace {

using namespace std::chrono_literals;

/// A pseudo-terminal whose other side the test plays: everything the host
/// writes is collected, and `answer` may act on it as a terminal would.
class PseudoTerminal {
 public:
  /// Without `read_in_background`, output is read only by drain(), and the
  /// test may fork (a thread could hold a lock the child then waits for).
  PseudoTerminal(int columns, int rows, bool read_in_background = true) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    tcgetattr(slave_, &found_);
    if (read_in_background) reader_ = std::thread([this] { read_loop(); });
  }
  ~PseudoTerminal() {
    done_ = true;
    if (reader_.joinable()) reader_.join();
    close(slave_);
    close(master_);
  }
  /// Reads what the terminal holds now.
  void drain() {
    while (read_once(50)) {
    }
  }

  int slave() const { return slave_; }
  const termios& found() const { return found_; }
  termios modes() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  void type(std::string_view bytes) const { ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(master_, bytes.data(), bytes.size())); }
  void resize(int columns, int rows) const {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  /// Called with all output so far whenever more arrives.
  void on_output(std::function<void(const std::string&)> answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }
  /// Waits (up to 5 s) until the output holds `text`.
  bool wait_for(std::string_view text) const {
    auto give_up = std::chrono::steady_clock::now() + 5s;
    while (output().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  std::string output() const {
    std::lock_guard lock(mutex_);
    return output_;
  }

 private:
  void read_loop() {
    while (!done_) read_once(10);
  }
  bool read_once(int timeout_ms) {
    char buffer[4096];
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return false;
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    std::lock_guard lock(mutex_);
    output_.append(buffer, static_cast<std::size_t>(count));
    if (answer_) answer_(output_);
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  termios found_{};
  std::thread reader_;
  std::atomic<bool> done_{false};
  mutable std::mutex mutex_;
  std::string output_;
  std::function<void(const std::string&)> answer_;
};

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

class TerminalHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  std::unique_ptr<Host> host_on(const PseudoTerminal& terminal) {
    return make_terminal_host(terminal.slave(), terminal.slave());
  }
};

/// A text view of blank cells with `text` from the top-left corner.
struct View {
  View(int columns, int rows, std::string_view text) : cells(static_cast<std::size_t>(columns * rows)) {
    for (std::size_t i = 0; i < text.size(); ++i) cells[i].character = static_cast<std::uint8_t>(text[i]);
    view.columns = columns;
    view.rows = rows;
    view.cells = cells;
    view.cursor.visible = false;
  }
  std::vector<TextCell> cells;
  DisplayView view;
};

std::string key_names(Host& host, int count) {
  std::string names;
  for (int i = 0; i < count; ++i) {
    HostEvent event = host.wait_event(host.now() + Micros(2'000'000));
    names += event.kind == HostEvent::kKey ? key_name(event.key) : "<timeout>";
  }
  return names;
}

TEST_F(TerminalHostTest, KeysOneAtATimeFromWhatTheTerminalSends) {
  PseudoTerminal terminal(80, 25);
  auto host = host_on(terminal);
  terminal.type("\x1b[Bx\x03\x1b[1;5D");
  EXPECT_EQ("<down>x<c-c><c-left>", key_names(*host, 4));
  terminal.type("\x1b");  // Esc alone: answered once nothing follows
  EXPECT_EQ("<esc>", key_names(*host, 1));
  terminal.type("\x1b[<0;3;4M" "a");  // a mouse report gives no stray keys
  EXPECT_EQ("a", key_names(*host, 1));
}

TEST_F(TerminalHostTest, ADeadlineEndsTheWaitWithoutAKey) {
  PseudoTerminal terminal(80, 25);
  auto host = host_on(terminal);
  Micros deadline = host->now() + Micros(20'000);
  EXPECT_EQ(HostEvent::kTimeout, host->wait_event(deadline).kind);
  EXPECT_GE(host->now(), deadline);
  terminal.type("q");
  EXPECT_EQ("q", key_names(*host, 1));
  // A deadline already past only collects what has arrived: nothing more.
  EXPECT_EQ(HostEvent::kTimeout, host->wait_event(Micros(0)).kind);
}

TEST_F(TerminalHostTest, SignalsFromOutsideEndTheRunWithTheirStatus) {
  const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
  for (int signal : signals) {
    PseudoTerminal terminal(80, 25);
    auto host = host_on(terminal);
    ASSERT_EQ(0, raise(signal));  // caught: the test goes on
    HostEvent event = host->wait_event(std::nullopt);
    EXPECT_EQ(HostEvent::kQuit, event.kind) << signal;
    EXPECT_EQ(128 + signal, event.status) << signal;
  }
}

TEST_F(TerminalHostTest, PlainOutputUntilTheFirstPresent) {
  PseudoTerminal terminal(80, 24);
  {
    auto host = host_on(terminal);
    host->bell();
    host->teletype("This program requires EGA or better.\r\n\x10\x03");
  }
  ASSERT_TRUE(terminal.wait_for("\u2665"));
  EXPECT_EQ(startup_queries(true) + "\aThis program requires EGA or better.\r\n\u25BA\u2665", terminal.output());
  EXPECT_TRUE(same_modes(terminal.found(), terminal.modes()));
}

TEST_F(TerminalHostTest, FullScreenFromTheFirstPresentAndTheTerminalAsFoundAfterwards) {
  PseudoTerminal terminal(80, 25);
  {
    auto host = host_on(terminal);
    EXPECT_FALSE(same_modes(terminal.found(), terminal.modes())) << "input is not raw";
    View title(80, 25, "Kestovarrien");
    host->present(title.view);
    ASSERT_TRUE(terminal.wait_for("Kestovarrien"));
    EXPECT_NE(std::string::npos, terminal.output().find("\x1b[?1049h")) << "not on the alternate screen";
  }
  ASSERT_TRUE(terminal.wait_for("\x1b[?1049l")) << "still full-screen";
  std::string output = terminal.output();
  EXPECT_NE(std::string::npos, output.find("\x1b[?1049l", output.find("Kestovarrien"))) << "still full-screen";
  EXPECT_NE(std::string::npos, output.find("\x1b[?25h", output.find("Kestovarrien"))) << "cursor not shown";
  EXPECT_TRUE(same_modes(terminal.found(), terminal.modes()));
}

TEST_F(TerminalHostTest, OnlyTheChangedCellIsSent) {
  PseudoTerminal terminal(80, 25);
  auto host = host_on(terminal);
  View view(80, 25, "Kestovarrien Provincial Parks Guide");
  host->present(view.view);
  ASSERT_TRUE(terminal.wait_for("Guide"));
  std::size_t before = terminal.output().size();
  view.cells[80 * 12 + 40].character = '#';
  host->present(view.view);
  ASSERT_TRUE(terminal.wait_for("#"));
  std::this_thread::sleep_for(50ms);
  std::string change = terminal.output().substr(before);
  EXPECT_LT(change.size(), 60u) << ::testing::PrintToString(change);
  EXPECT_EQ(std::string::npos, change.find("Kestovarrien")) << "redrawn in full";
}

TEST_F(TerminalHostTest, ASmallTerminalIsAskedToGrowAndPutBackAtTheEnd) {
  PseudoTerminal terminal(80, 24);
  // A terminal that carries out the request.
  terminal.on_output([&terminal, done = false](const std::string& output) mutable {
    if (!done && output.find("\x1b[8;43;80t") != std::string::npos) {
      terminal.resize(80, 43);
      done = true;
    }
  });
  {
    auto host = host_on(terminal);
    EXPECT_TRUE(host->can_show_text(80, 25));
    EXPECT_TRUE(host->can_show_text(80, 43));
  }
  EXPECT_TRUE(terminal.wait_for("\x1b[8;24;80t")) << "size not put back";
}

TEST_F(TerminalHostTest, ATerminalThatStaysSmallCannotShow43Rows) {
  PseudoTerminal terminal(80, 24);
  {
    auto host = host_on(terminal);
    EXPECT_FALSE(host->can_show_text(80, 43));
    EXPECT_NE(std::string::npos, terminal.output().find("\x1b[8;43;80t"));
  }
  EXPECT_EQ(std::string::npos, terminal.output().find("\x1b[8;24;80t")) << "a size it never changed put back";
}

TEST_F(TerminalHostTest, ASignalDuringTheResizeWaitIsNotLost) {
  PseudoTerminal terminal(80, 24);
  terminal.on_output([done = false](const std::string& output) mutable {
    if (!done && output.find("\x1b[8;43;80t") != std::string::npos) {
      kill(getpid(), SIGTERM);  // while the host waits for the new size
      done = true;
    }
  });
  auto host = host_on(terminal);
  EXPECT_FALSE(host->can_show_text(80, 43));
  HostEvent event = host->wait_event(host->now() + Micros(2'000'000));
  EXPECT_EQ(HostEvent::kQuit, event.kind);
  EXPECT_EQ(128 + SIGTERM, event.status);
}

TEST_F(TerminalHostTest, AnUncaughtExceptionStillRestoresTheTerminal) {
  PseudoTerminal terminal(80, 25, false);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto host = host_on(terminal);
    View view(80, 25, "Kestovarrien");
    host->present(view.view);
    // Out of a thread, so that no test framework catches it.
    std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  terminal.drain();
  std::string output = terminal.output();
  ASSERT_NE(std::string::npos, output.find("Kestovarrien"));
  EXPECT_NE(std::string::npos, output.find("\x1b[?1049l", output.find("Kestovarrien"))) << "still full-screen";
  EXPECT_TRUE(same_modes(terminal.found(), terminal.modes()));
}

// A quit signal must end the run promptly even when the program is busy
// and does not come to a wait: the terminal as found, status 128 + n.
TEST_F(TerminalHostTest, SignalsEndABusyRunPromptly) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    PseudoTerminal terminal(80, 25, false);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto host = host_on(terminal);
      View view(80, 25, "Kestovarrien");
      host->present(view.view);
      raise(signal);
      // Busy, never waiting, for much longer than the test allows.
      auto until = std::chrono::steady_clock::now() + 10s;
      while (std::chrono::steady_clock::now() < until) {
      }
      _exit(0);
    }
    auto started = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() - started < 3s) {
      terminal.drain();
    }
    auto took = std::chrono::steady_clock::now() - started;
    if (took >= 3s) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    EXPECT_LT(took, 1s) << "signal " << signal;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << "signal " << signal << " status " << status;
    terminal.drain();
    std::string output = terminal.output();
    ASSERT_NE(std::string::npos, output.find("Kestovarrien")) << signal;
    EXPECT_NE(std::string::npos, output.find("\x1b[?1049l", output.find("Kestovarrien"))) << "still full-screen";
    EXPECT_TRUE(same_modes(terminal.found(), terminal.modes())) << "signal " << signal;
  }
}

TEST_F(TerminalHostTest, TerminalsThatCannotMoveTheCursorAreRefused) {
  struct Case {
    const char* term;
    const char* message;
  } cases[] = {{"dumb", "cannot move its cursor"}, {"kpg-no-such-terminal", "not known"}};
  for (const Case& c : cases) {
    PseudoTerminal terminal(80, 25);
    setenv("TERM", c.term, 1);
    try {
      auto host = host_on(terminal);
      ADD_FAILURE() << c.term << " accepted";
    } catch (const std::runtime_error& refusal) {
      EXPECT_NE(std::string::npos, std::string(refusal.what()).find(c.message)) << c.term << ": " << refusal.what();
    }
    EXPECT_TRUE(same_modes(terminal.found(), terminal.modes())) << c.term;
    EXPECT_EQ("", terminal.output()) << c.term;
  }
}

// The test's pseudo-terminal is not this process's controlling terminal, so
// no SIGWINCH comes, as under setsid: the host finds the new size itself.
// Keys typed while the notice covers the screen are dropped.
TEST_F(TerminalHostTest, TheNoticeTakesNoKeysAndGoesWhenTheTerminalGrowsWithoutASignal) {
  PseudoTerminal terminal(80, 20);
  auto host = host_on(terminal);
  View view(80, 25, "Kestovarrien");
  host->present(view.view);
  ASSERT_TRUE(terminal.wait_for("Please make the terminal at least 80 x 25"));
  ASSERT_EQ(std::string::npos, terminal.output().find("Kestovarrien"));
  terminal.type("\r" "m" "\x1b[B");
  EXPECT_EQ(HostEvent::kTimeout, host->wait_event(host->now() + Micros(100'000)).kind);
  terminal.resize(80, 25);
  HostEvent event = host->wait_event(host->now() + Micros(1'000'000));
  EXPECT_EQ(HostEvent::kTimeout, event.kind) << "a key typed at the notice arrived: " << key_name(event.key);
  EXPECT_TRUE(terminal.wait_for("Kestovarrien")) << "the new size was not noticed";
  terminal.type("x");
  EXPECT_EQ("x", key_names(*host, 1));
}

}  // namespace
}  // namespace kpg
