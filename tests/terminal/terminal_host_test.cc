// The terminal host on a pseudo-terminal of the test's own: the bytes it
// writes, the keys it reads, signals, the resize request and the state it
// leaves the terminal in.
#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "graphics/graphics_screen.h"
#include "host/terminal/debug_log.h"
#include "host/terminal/terminal_answers.h"
#include "tests/support/fake_x_server.h"
#include "tests/support/pseudo_terminals.h"
#include "tests/support/refused_threads.h"
#include "tests/support/temp_folder.h"
#include "tests/window/xvfb_display.h"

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
  /// Writes `text` on the host's side, after everything the host wrote:
  /// once the output holds it, it holds all the host wrote before.
  void mark(std::string_view text) const {
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(slave_, text.data(), text.size()));
  }
  /// Answers the start-up queries as a terminal would, with `answers`
  /// (the device attributes among them), once they have come: each round
  /// the same, or with `every_round` false only the first.
  void answer_queries(std::string answers, bool every_round = true) {
    on_output([this, answers = std::move(answers), every_round, answered = std::size_t{0}](const std::string& output) mutable {
      for (std::size_t at; (at = output.find("\x1b[c", answered)) != std::string::npos;) {
        if (answered > 0 && !every_round) return;
        type(answers);
        answered = at + 3;
      }
    });
  }
  /// Answers as kitty does, in two rounds: who it is (without the graphics
  /// query's answer) to the start-up queries, then its graphics answer
  /// once that query comes.
  void answer_like_kitty() {
    on_output([this, answered = std::size_t{0}](const std::string& output) mutable {
      for (std::size_t at; (at = output.find("\x1b[c", answered)) != std::string::npos; answered = at + 3) {
        const bool graphics = output.substr(answered, at - answered).find("\x1b_Gi=31") != std::string::npos;
        type(graphics ? std::string("\x1b[?0u\x1bP1$r1 q\x1b\\\x1b_Gi=31;OK\x1b\\\x1b[?62;c")
                      : std::string("\x1bP>|kitty(0.26.5)\x1b\\\x1b[6;20;10t\x1b[?62;c"));
      }
    });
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

// What kitty answers to the start-up queries of both rounds, at once.
constexpr std::string_view kKittyAnswers =
    "\x1b_Gi=31;OK\x1b\\" "\x1b[?0u" "\x1bP>|kitty(0.26.5)\x1b\\" "\x1bP1$r1 q\x1b\\"
    "\x1b]12;rgb:cccc/cccc/cccc\x1b\\" "\x1b[6;20;10t" "\x1b[?62;c";

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

class TerminalHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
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

/// Waits 200 ms for no key: the host reads the terminal's answers
/// meanwhile, which nothing before the first wait does.
void take_answers(Host& host) {
  EXPECT_EQ(HostEvent::kTimeout, host.wait_event(host.now() + Micros(200'000)).kind) << "a key among the answers";
}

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

// A system at its limits refuses threads: the signal watcher's costs only
// the ending of a busy run (a quit is still taken at a wait), the sound
// thread's only the sound; each is one line in the debug log.
TEST_F(TerminalHostTest, ThreadsTheSystemRefusesCostOnlyWhatTheyWereFor) {
  testing::TempFolder folder;
  const std::string log = (folder.path() / "debug.log").string();
  setenv(kDebugLogVariable, log.c_str(), 1);
  PseudoTerminal terminal(80, 25);
  terminal.answer_queries(std::string(kKittyAnswers));
  std::unique_ptr<Host> host;
  {
    testing::RefusedThreads refused;
    host = host_on(terminal);
    View view(80, 25, "Kestovarrien");
    host->present(view.view);
    host->start_tone(400, Micros(113'284), host->now());
    host->start_tone(74, Micros(41'193), host->now());
    EXPECT_EQ(HostEvent::kTimeout, host->wait_event(host->now() + Micros(20'000)).kind);
  }
  EXPECT_TRUE(terminal.wait_for("Kestovarrien"));
  terminal.type("x");
  EXPECT_EQ("x", key_names(*host, 1));
  ASSERT_EQ(0, raise(SIGTERM));
  HostEvent event = host->wait_event(std::nullopt);
  EXPECT_EQ(HostEvent::kQuit, event.kind);
  EXPECT_EQ(128 + SIGTERM, event.status);
  host.reset();
  unsetenv(kDebugLogVariable);

  std::ifstream in(log);
  int watcher_lines = 0, sound_lines = 0;
  for (std::string line; std::getline(in, line);) {
    watcher_lines += line.find("no signal watcher") != std::string::npos;
    sound_lines += line.find("sound thread cannot start") != std::string::npos;
  }
  EXPECT_EQ(1, watcher_lines);
  EXPECT_EQ(1, sound_lines);
}

TEST_F(TerminalHostTest, PlainOutputUntilTheFirstPresent) {
  PseudoTerminal terminal(80, 24);
  {
    auto host = host_on(terminal);
    host->bell();
    host->teletype("This program requires EGA or better.\r\n\x10\x03");
  }
  ASSERT_TRUE(terminal.wait_for("\u2665"));
  EXPECT_EQ(startup_queries() + "\aThis program requires EGA or better.\r\n\u25BA\u2665", terminal.output());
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

// Where full-screen mode has no screen of its own (the Linux console, GNU
// screen, whose alternate screen is off unless set), the guide's last
// colours would stay on the terminal's: it is left blank in its own.
TEST_F(TerminalHostTest, WithoutAnAlternateScreenTheScreenIsLeftBlankInTheTerminalsColours) {
  struct Case {
    const char* term;
    bool blank;
  };
  for (const Case& c : {Case{"linux", true}, Case{"screen", true}, Case{"xterm-256color", false}}) {
    SCOPED_TRACE(c.term);
    setenv("TERM", c.term, 1);
    PseudoTerminal terminal(80, 25);
    {
      auto host = host_on(terminal);
      View title(80, 25, "Kestovarrien");
      for (TextCell& cell : title.cells) cell.attribute = 0x17;  // grey on blue
      host->present(title.view);
      ASSERT_TRUE(terminal.wait_for("Kestovarrien"));
    }
    terminal.mark("<host gone>");
    ASSERT_TRUE(terminal.wait_for("<host gone>"));
    const std::string output = terminal.output();
    const std::string ending = output.substr(0, output.find("<host gone>"));
    EXPECT_EQ(c.blank, ending.ends_with("\x1b[H\x1b[J") || ending.ends_with("\x1b[H\x1b[2J"))
        << ::testing::PrintToString(ending.substr(ending.size() - std::min<std::size_t>(ending.size(), 60)));
  }
}

TEST_F(TerminalHostTest, OnlyTheChangedCellIsSent) {
  PseudoTerminal terminal(80, 25);
  auto host = host_on(terminal);
  View view(80, 25, "Kestovarrien Provincial Parks Guide");
  host->present(view.view);
  // The whole first frame, with what follows its text (the cursor's colour
  // and the keypad's mode), before the change is counted.
  terminal.mark("<first frame sent>");
  ASSERT_TRUE(terminal.wait_for("<first frame sent>"));
  std::size_t before = terminal.output().size();
  view.cells[80 * 12 + 40].character = '#';
  host->present(view.view);
  terminal.mark("<frame sent>");
  ASSERT_TRUE(terminal.wait_for("<frame sent>"));
  std::string change = terminal.output().substr(before);
  change.erase(change.find("<frame sent>"));
  EXPECT_NE(std::string::npos, change.find('#'));
  EXPECT_LT(change.size(), 60u) << ::testing::PrintToString(change);
  EXPECT_EQ(std::string::npos, change.find("Kestovarrien")) << "redrawn in full";
}

TEST_F(TerminalHostTest, OnlyAResizeToAnotherSizeRedraws) {
  PseudoTerminal terminal(80, 25);
  auto host = host_on(terminal);
  View view(80, 25, "Kestovarrien Provincial Parks Guide");
  host->present(view.view);
  terminal.mark("<first frame sent>");
  ASSERT_TRUE(terminal.wait_for("<first frame sent>"));
  // The size signal as the kernel sends it, after the terminal took its
  // size (or took the same one again).
  int waits = 0;
  auto sent_after_resize = [&](int columns, int rows) {
    terminal.resize(columns, rows);
    const std::size_t before = terminal.output().size();
    raise(SIGWINCH);
    EXPECT_EQ(HostEvent::kTimeout, host->wait_event(host->now() + Micros(50'000)).kind);
    const std::string mark = "<wait " + std::to_string(++waits) + " over>";
    terminal.mark(mark);
    if (!terminal.wait_for(mark)) return std::string("no mark");
    std::string sent = terminal.output().substr(before);
    return sent.erase(sent.find(mark));
  };
  for (int again = 0; again < 3; ++again) EXPECT_EQ("", sent_after_resize(80, 25)) << "the same size redrew";
  EXPECT_NE(std::string::npos, sent_after_resize(90, 30).find("Kestovarrien")) << "a new size was not redrawn";
  EXPECT_EQ("", sent_after_resize(90, 30));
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
    EXPECT_EQ("", host->end_notice());
  }
  EXPECT_TRUE(terminal.wait_for("\x1b[8;24;80t")) << "size not put back";
}

TEST_F(TerminalHostTest, ATerminalThatStaysSmallCannotShow43Rows) {
  PseudoTerminal terminal(80, 24);
  {
    auto host = host_on(terminal);
    EXPECT_FALSE(host->can_show_text(80, 43));
    EXPECT_NE(std::string::npos, terminal.output().find("\x1b[8;43;80t"));
    EXPECT_EQ("the terminal has 80 x 24 cells; the guide needs at least 80 x 43", host->end_notice());
  }
  terminal.mark("<host gone>");
  ASSERT_TRUE(terminal.wait_for("<host gone>"));
  EXPECT_EQ(std::string::npos, terminal.output().find("\x1b[8;24;80t")) << "a size it never changed put back";
}

/// What the host left unread in the terminal's input: the shell after it
/// would take it as typed.
std::string left_for_the_shell(const PseudoTerminal& terminal) {
  termios raw = terminal.modes();
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(terminal.slave(), TCSANOW, &raw);
  std::string left;
  char buffer[256];
  for (ssize_t count; (count = read(terminal.slave(), buffer, sizeof buffer)) > 0;)
    left.append(buffer, static_cast<std::size_t>(count));
  return left;
}

// A guide that ends before it has read the answers to its start-up
// queries (the terminal too small to show it: the resize wait reads no
// input) takes them on its way out, so that the shell is not typed
// "1;2c" at, and asks no further round then; a terminal that answers
// nothing holds the end up only briefly.
TEST_F(TerminalHostTest, AnswersNotReadBeforeTheEndAreNotLeftForTheShell) {
  struct Case {
    const char* name;
    std::string answers;
  };
  const Case cases[] = {
      {"the attributes alone (qterminal)", "\x1b[?1;2c"},
      {"one whose answers ask for a second round (xterm)",
       "\x1bP>|XTerm(379)\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22c"},
      {"silent", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal(72, 23);
    if (!c.answers.empty()) terminal.answer_queries(c.answers);
    auto host = host_on(terminal);
    EXPECT_FALSE(host->can_show_text(80, 43));
    if (!c.answers.empty()) {
      ASSERT_TRUE(terminal.wait_for("\x1b[c"));
    }
    const auto ending = std::chrono::steady_clock::now();
    host.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - ending, 1s) << "the end waited long for answers";
    terminal.mark("<host gone>");
    ASSERT_TRUE(terminal.wait_for("<host gone>"));
    EXPECT_EQ("", DebugLog::escaped(left_for_the_shell(terminal)));
    EXPECT_EQ(std::string::npos, terminal.output().find("\x1b]12;?")) << "a second round asked at the end";
  }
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
  terminal.type(kKittyAnswers);  // waiting when the host asks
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
  EXPECT_LT(output.find("\x1b[<u", output.find("Kestovarrien")), output.find("\x1b[?1049l", output.find("Kestovarrien")))
      << "the keyboard flags not popped on the full screen";
  EXPECT_TRUE(same_modes(terminal.found(), terminal.modes()));
}

// A quit signal must end the run promptly even when the program is busy
// and does not come to a wait: the terminal as found, status 128 + n.
TEST_F(TerminalHostTest, SignalsEndABusyRunPromptly) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    PseudoTerminal terminal(80, 25, false);
    terminal.type(kKittyAnswers);  // waiting when the host asks
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto host = host_on(terminal);
      View view(80, 25, "Kestovarrien");
      host->present(view.view);
      raise(signal);
      // Busy, never waiting, for far longer than the test waits: only an
      // ending that does not wait for the next wait gets the status below.
      auto until = std::chrono::steady_clock::now() + 120s;
      while (std::chrono::steady_clock::now() < until) {
      }
      _exit(0);
    }
    auto started = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() - started >= 60s) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        break;
      }
      terminal.drain();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << "signal " << signal << " status " << status;
    terminal.drain();
    std::string output = terminal.output();
    ASSERT_NE(std::string::npos, output.find("Kestovarrien")) << signal;
    EXPECT_NE(std::string::npos, output.find("\x1b[?1049l", output.find("Kestovarrien"))) << "still full-screen";
    EXPECT_LT(output.find("\x1b[<u", output.find("Kestovarrien")), output.find("\x1b[?1049l", output.find("Kestovarrien")))
        << "the keyboard flags not popped on the full screen";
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

/// The part of `output` from `from` on, or "" when it is not there.
std::string after(const std::string& output, std::string_view from) {
  const std::size_t at = output.find(from);
  return at == std::string::npos ? "" : output.substr(at);
}

/// What the host wrote from `before` until now (it writes a frame before
/// present returns).
std::string frame_sent(PseudoTerminal& terminal, std::size_t before) {
  static int frames = 0;
  const std::string mark = "<frame " + std::to_string(++frames) + " sent>";
  terminal.mark(mark);
  if (!terminal.wait_for(mark)) return "";
  std::string frame = terminal.output().substr(before);
  return frame.erase(frame.find(mark));
}

TEST_F(TerminalHostTest, AnswersAreTakenAndKeysTypedAmongThemKept) {
  PseudoTerminal terminal(80, 25);
  terminal.answer_queries("q" + std::string(kKittyAnswers), false);
  auto host = host_on(terminal);
  EXPECT_EQ("q", key_names(*host, 1));
  terminal.type("\x1b[?62;4c" "\x1bP>|late\x1b\\" "w");  // answers again, after the last: dropped
  EXPECT_EQ("w", key_names(*host, 1));
  EXPECT_EQ(HostEvent::kTimeout, host->wait_event(host->now() + Micros(50'000)).kind) << "an answer became a key";
}

TEST_F(TerminalHostTest, AnswersAfterTheWaitStillDescribeTheTerminal) {
  PseudoTerminal terminal(80, 25);
  {
    auto host = host_on(terminal);  // nothing answered in time
    View list(80, 25, "Aldrevane Gorge");
    host->present(list.view);
    ASSERT_TRUE(terminal.wait_for("Aldrevane"));
    EXPECT_EQ(std::string::npos, terminal.output().find("\x1b[>9u"));
    // The answers come with a key, as over a slow network.
    terminal.type(std::string(kKittyAnswers) + "x");
    EXPECT_EQ("x", key_names(*host, 1));
    EXPECT_TRUE(terminal.wait_for("\x1b[>9u")) << "the keyboard protocol, offered late, not taken";
    terminal.type("\x1b[115;65u");
    HostEvent event = host->wait_event(host->now() + Micros(2'000'000));
    EXPECT_EQ((KeyPress{Key::kCharacter, 's', 0, kLocksKnown | kCapsLockOn}), event.key);
  }
  ASSERT_TRUE(terminal.wait_for("\x1b[?1049l"));
  EXPECT_NE("", after(terminal.output(), "\x1b[<u")) << "not popped";
}

// Answers that come late and cut into pieces, as over a slow link: the
// first byte, then the rest 300 ms later, never become keys; once they
// are in, a lone ESC is the Esc key again at once.
TEST_F(TerminalHostTest, AnswersCutIntoPiecesAreNoKeysAndARealEscStillActs) {
  PseudoTerminal terminal(80, 25);
  auto host = host_on(terminal);
  View list(80, 25, "Aldrevane Gorge");
  host->present(list.view);
  ASSERT_TRUE(terminal.wait_for("Aldrevane")) << "the screen waited for answers";
  const std::string answers(kKittyAnswers);
  terminal.type(answers.substr(0, 1));
  EXPECT_EQ(HostEvent::kTimeout, host->wait_event(host->now() + Micros(300'000)).kind) << "the answer's ESC became a key";
  terminal.type(answers.substr(1) + "x");
  EXPECT_EQ("x", key_names(*host, 1));
  EXPECT_TRUE(terminal.wait_for("\x1b[>9u")) << "the answers, cut, not taken";
  ASSERT_TRUE(terminal.wait_for("\x1b]12;?"));  // the second round
  terminal.type(answers);
  take_answers(*host);
  terminal.type("\x1b");
  const Micros typed = host->now();
  EXPECT_EQ("<esc>", key_names(*host, 1));
  EXPECT_LT(host->now() - typed, Micros(500'000)) << "Esc held as if answers were still awaited";
}

// The picture is the one thing that waits for answers still awaited, which
// tell how it is sent: a kitty that answers 200 ms late gets its image.
TEST_F(TerminalHostTest, ThePictureWaitsForAnswersStillAwaited) {
  PseudoTerminal terminal(80, 25);
  auto host = host_on(terminal);
  View title(80, 25, "Kestovarrien");
  host->present(title.view);
  std::thread late([&terminal] {
    std::this_thread::sleep_for(200ms);
    terminal.type(kKittyAnswers);
  });
  GraphicsScreen map;
  DisplayView picture;
  picture.graphics = &map;
  picture.generation = 2;
  host->present(picture);
  late.join();
  terminal.mark("<picture sent>");
  ASSERT_TRUE(terminal.wait_for("<picture sent>"));
  // kitty's graphics commands (a black screen needs no image, only the
  // old ones deleted), where symbols would send none.
  EXPECT_NE(std::string::npos, terminal.output().find("\x1b_G")) << "drawn before the answers came";
}

TEST_F(TerminalHostTest, KittyKeysWhileTheScreenShowsAndTheTerminalsOwnAfterwards) {
  PseudoTerminal terminal(80, 25);
  terminal.answer_queries(std::string(kKittyAnswers));
  {
    auto host = host_on(terminal);
    View list(80, 25, "Aldrevane Gorge");
    host->present(list.view);
    take_answers(*host);
    ASSERT_TRUE(terminal.wait_for("\x1b[>9u"));
    const std::string shown = after(terminal.output(), "\x1b[?1049h");
    EXPECT_NE(std::string::npos, shown.find("\x1b[>9u")) << "pushed before the full screen, whose stack kitty keeps apart";
    EXPECT_NE(std::string::npos, shown.find("\x1b[?1h\x1b=")) << "the keypad not in application mode";
    // The S key with Caps Lock on, Shift with it, keypad 2 with Num Lock
    // on, Shift alone: each with its lock states.
    terminal.type("\x1b[115;65u" "\x1b[115;66u" "\x1b[57401;129u" "\x1b[57441;2u");
    std::vector<KeyPress> keys;
    for (int i = 0; i < 4; ++i) keys.push_back(host->wait_event(host->now() + Micros(2'000'000)).key);
    const std::uint8_t caps = kLocksKnown | kCapsLockOn;
    EXPECT_EQ((KeyPress{Key::kCharacter, 's', 0, caps}), keys[0]);
    EXPECT_EQ((KeyPress{Key::kCharacter, 's', kShiftHeld, caps}), keys[1]);
    EXPECT_EQ((KeyPress{Key::kKeypad2, 0, 0, kLocksKnown | kNumLockOn}), keys[2]);
    EXPECT_EQ((KeyPress{Key::kShift, 0, kShiftHeld, kLocksKnown}), keys[3]);
  }
  ASSERT_TRUE(terminal.wait_for("\x1b[?1049l"));
  const std::string left = after(terminal.output(), "\x1b[<u");
  ASSERT_NE("", left) << "the keyboard flags not popped";
  EXPECT_NE(std::string::npos, left.find("\x1b[?1l\x1b>")) << "the keypad not put back";
  EXPECT_NE(std::string::npos, left.find("\x1b[?1049l")) << "popped after leaving the full screen";
}

TEST_F(TerminalHostTest, WithoutTheKeyboardAnswerKeysAsBefore) {
  PseudoTerminal terminal(80, 25);
  terminal.answer_queries("\x1b[?62;c");
  {
    auto host = host_on(terminal);
    View list(80, 25, "Aldrevane Gorge");
    host->present(list.view);
    ASSERT_TRUE(terminal.wait_for("Aldrevane"));
    terminal.type("S");
    EXPECT_EQ("S", key_names(*host, 1));
  }
  terminal.mark("<host gone>");
  ASSERT_TRUE(terminal.wait_for("<host gone>"));
  EXPECT_EQ(std::string::npos, terminal.output().find("\x1b[>9u"));
  EXPECT_EQ(std::string::npos, terminal.output().find("\x1b[<u"));
}

TEST_F(TerminalHostTest, TheCursorInItsShapeAndTheTerminalsShapeAfterwards) {
  struct Step {
    bool visible;
    int start_line;
    std::string_view sent;  ///< what must follow the cell's text
  };
  // At 25 rows a cell has 16 scan lines: 14 is the underline, 0 a block,
  // 16 and below nothing.
  const Step steps[] = {
      {true, 14, "\x1b[3 q"},
      {true, 0, "\x1b[1 q"},
      {true, 16, "\x1b[?25l"},
      {true, 14, "\x1b[3 q"},
  };
  PseudoTerminal terminal(80, 25);
  terminal.answer_queries(std::string(kKittyAnswers));
  {
    auto host = host_on(terminal);
    take_answers(*host);
    View view(80, 25, "cursor");
    for (const Step& step : steps) {
      const std::size_t before = terminal.output().size();
      view.view.cursor = {3, 5, step.visible, step.start_line, 15};
      ++view.view.generation;
      host->present(view.view);
      const std::string frame = frame_sent(terminal, before);
      EXPECT_NE(std::string::npos, frame.find(step.sent)) << step.start_line << ": " << ::testing::PrintToString(frame);
    }
  }
  ASSERT_TRUE(terminal.wait_for("\x1b[?1049l"));
  EXPECT_NE(std::string::npos, after(terminal.output(), "\x1b[<u").find("\x1b[1 q")) << "the shape it told not put back";
}

// The sequences that show the cursor (the normal and the very-visible one,
// a shape) change the blinking and shape the terminal is asked for, so the
// first screen shows no cursor until the shape is told, else the guide's
// own would be told and written back at the end (xterm answers the shape
// in the second round, a round trip after the title is drawn). Told only
// after the patience, when the cursor was shown, the answer is not taken.
TEST_F(TerminalHostTest, TheCursorShowsOnceTheTerminalHasToldItsShape) {
  const std::string attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  struct Case {
    const char* what;
    Micros first_answer_after;
    bool shape_taken;
  };
  const Case cases[] = {
      {"answered at once", Micros(0), true},
      {"answered after the patience", Micros(2'300'000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PseudoTerminal terminal(80, 25);
    std::string asked;
    {
      auto host = host_on(terminal);
      View title(80, 25, "Kestovarrien");
      title.view.cursor = {3, 5, true, 0, 15};  // a block
      host->present(title.view);
      ASSERT_TRUE(terminal.wait_for("Kestovarrien"));
      if (c.first_answer_after > Micros(0)) {
        EXPECT_EQ(HostEvent::kTimeout, host->wait_event(host->now() + c.first_answer_after).kind);
        EXPECT_NE(std::string::npos, after(terminal.output(), "\x1b[?1049h").find("\x1b[?25h"))
            << "the cursor still hidden once the answers were given up";
      }
      terminal.type("\x1bP>|XTerm(379)\x1b\\" + attributes);
      EXPECT_EQ(HostEvent::kTimeout, host->wait_event(host->now() + Micros(100'000)).kind);
      ASSERT_TRUE(terminal.wait_for("\x1bP$q q"));
      asked = terminal.output();
      if (c.shape_taken) {
        const std::string shown = after(asked, "\x1b[?1049h");
        for (std::string_view changes : {"\x1b[?12", "\x1b[?25h", "\x1b[1 q", "\x1b[3 q"})
          EXPECT_EQ(std::string::npos, shown.find(changes)) << ::testing::PrintToString(std::string(changes))
                                                            << " before the shape was asked";
      }
      // xterm's steady block, then the answers end.
      terminal.type("\x1bP1$r2 q\x1b\\" + attributes);
      take_answers(*host);
      ++title.view.generation;
      host->present(title.view);
      const std::string told = frame_sent(terminal, asked.size());
      if (c.shape_taken) {
        EXPECT_NE(std::string::npos, told.find("\x1b[1 q")) << "no block once the shape was told";
      }
    }
    ASSERT_TRUE(terminal.wait_for("\x1b[?1049l"));
    const std::string end = after(terminal.output(), "\x1b[?1049l");
    if (c.shape_taken) {
      EXPECT_NE(std::string::npos, end.find("\x1b[2 q")) << "the shape it told not put back";
    } else {
      EXPECT_EQ(std::string::npos, terminal.output().substr(asked.size()).find(" q")) << "a shape told after the guide's own was shown";
    }
  }
}

// xterm, told by its answer, is asked to send its keypad apart from the
// main row with Num Lock on only where the host reads Num Lock from the
// display, which makes of such a key a digit or an arrow; without that
// the digit xterm types by itself is left alone. The user's setting is
// saved before and put back after, inside the full screen.
TEST_F(TerminalHostTest, XtermsKeypadApartOnlyWhereTheDisplayTellsNumLock) {
  if (!testing::find_program("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  testing::XvfbDisplay display;
  ASSERT_TRUE(display.started());
  const std::string xterm = "\x1bP>|XTerm(379)\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  struct Case {
    const char* what;
    std::string display;
    std::string answers;
    bool apart;
  } cases[] = {
      {"xterm on the display", display.display(), xterm, true},
      {"xterm without a display", "", xterm, false},
      {"another terminal on the display", display.display(), "\x1b[?1;2c", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.display.empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", c.display.c_str(), 1);
    }
    PseudoTerminal terminal(80, 25);
    terminal.answer_queries(c.answers);
    {
      auto host = host_on(terminal);
      View list(80, 25, "Aldrevane Gorge");
      host->present(list.view);
      ASSERT_TRUE(terminal.wait_for("Aldrevane"));
      take_answers(*host);
      ++list.view.generation;
      host->present(list.view);
      const std::string shown = frame_sent(terminal, 0);
      const std::size_t on = shown.find("\x1b[?1035s\x1b[?1035l");
      EXPECT_EQ(c.apart, on != std::string::npos);
      if (c.apart) {
        EXPECT_LT(shown.find("\x1b[?1049h"), on) << "changed outside the full screen";
      }
    }
    ASSERT_TRUE(terminal.wait_for("\x1b[?1049l"));
    const std::string output = terminal.output();
    const std::size_t back = output.rfind("\x1b[?1035r");
    EXPECT_EQ(c.apart, back != std::string::npos);
    if (c.apart) {
      EXPECT_LT(back, output.rfind("\x1b[?1049l")) << "put back outside the full screen";
    } else {
      EXPECT_EQ(std::string::npos, output.find("1035"));
    }
  }
  unsetenv("DISPLAY");
}

// A display that takes the connection and never answers is given up after
// half a second: xterm's keypad, set apart while its lights were awaited,
// is given back then, while the guide still shows, so that the keypad
// types xterm's own digits again rather than keys no lights can tell.
TEST_F(TerminalHostTest, XtermsKeypadGivenBackWhenTheDisplayIsGivenUp) {
  testing::FakeXServer server(testing::FakeXServer::Kind::kSilent, false);
  ASSERT_TRUE(server.started());
  setenv("DISPLAY", server.display().c_str(), 1);
  PseudoTerminal terminal(80, 25);
  terminal.answer_queries("\x1bP>|XTerm(379)\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
  std::size_t given_back = std::string::npos;
  {
    auto host = host_on(terminal);
    View list(80, 25, "Aldrevane Gorge");
    host->present(list.view);
    ASSERT_TRUE(terminal.wait_for("Aldrevane"));
    take_answers(*host);
    if (terminal.output().find("\x1b[?1035s\x1b[?1035l") == std::string::npos) {
      // A loaded machine: the display was given up before the answer was
      // read, and rightly nothing was set apart.
      EXPECT_EQ(std::string::npos, terminal.output().find("1035"));
      unsetenv("DISPLAY");
      GTEST_SKIP() << "the display was given up before xterm's answer was read: nothing to give back";
    }
    EXPECT_EQ(HostEvent::kTimeout, host->wait_event(host->now() + Micros(1'500'000)).kind);
    ASSERT_TRUE(terminal.wait_for("\x1b[?1035r")) << "not given back when the display was given up";
    given_back = terminal.output().find("\x1b[?1035r");
  }
  ASSERT_TRUE(terminal.wait_for("\x1b[?1049l"));
  const std::string output = terminal.output();
  EXPECT_LT(given_back, output.find("\x1b[?1049l")) << "given back only at the end";
  EXPECT_EQ(given_back, output.rfind("\x1b[?1035r")) << "given back twice";
  unsetenv("DISPLAY");
}

TEST_F(TerminalHostTest, AHiddenCursorComesBackWithTheNormalCursorInTmux) {
  setenv("TERM", "tmux-256color", 1);
  PseudoTerminal terminal(80, 25);
  terminal.answer_queries("\x1b[?1;2c");
  auto host = host_on(terminal);
  View hidden(80, 25, "hidden");
  host->present(hidden.view);
  ASSERT_TRUE(terminal.wait_for("hidden"));
  take_answers(*host);  // the cursor is shown once they are in
  const std::size_t before = terminal.output().size();
  View insert(80, 25, "insert");
  insert.view.cursor = {15, 24, true, 0, 15};  // a block, as insert mode shows it
  host->present(insert.view);
  // tmux's very-visible cursor is only ESC [ 34 l, which shows no hidden one.
  EXPECT_NE(std::string::npos, frame_sent(terminal, before).find("\x1b[?25h"));
}

TEST_F(TerminalHostTest, TheDebugLogHoldsQueriesAnswersBytesKeysAndSizes) {
  const std::string path = ::testing::TempDir() + "terminal_host_debug.log";
  std::remove(path.c_str());
  {
    PseudoTerminal terminal(80, 25);
    terminal.answer_queries(std::string(kKittyAnswers));
    auto host = host_on(terminal);  // no log named: nothing written
    terminal.type("x");
    EXPECT_EQ("x", key_names(*host, 1));
  }
  EXPECT_FALSE(std::ifstream(path).good());
  setenv("KPG_DEBUG_LOG", path.c_str(), 1);
  {
    PseudoTerminal terminal(80, 25);
    terminal.answer_like_kitty();
    auto host = host_on(terminal);
    take_answers(*host);
    terminal.type("\x1b[B");
    EXPECT_EQ("<down>", key_names(*host, 1));
  }
  unsetenv("KPG_DEBUG_LOG");
  std::ifstream in(path);
  const std::string log{std::istreambuf_iterator<char>(in), {}};
  for (std::string_view expected : {"queries 18: \\e[>0q", "\\e[?u\\eP$q q", "\\e_Gi=31", "\\e[c", "(round 2)", "kitty(0.26.5)", "answered in",
                                    "size 80 x 25 cells", "graphics kitty", "read 3: \\e[B", "key <down>"})
    EXPECT_NE(std::string::npos, log.find(expected)) << expected << " not in\n" << log;
  std::remove(path.c_str());
}

// Too few descriptors end the guide before it touches the terminal, with a
// message that says so, the terminal as found and status 1, never with an
// abort or a message about something else (the terminal's type, the full
// screen); with enough the guide runs.
TEST_F(TerminalHostTest, TooFewDescriptorsAreToldAsSuch) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own checks need descriptors, and fail first";
#endif
  const std::string guide = std::string(KPG_BINARY_DIR) + "/parkguide";
  const std::string data = std::string(KPG_SOURCE_DIR) + "/data";
  bool ran = false;
  for (rlim_t limit : {4, 6, 8, 9, 10, 12, 16, 40}) {
    SCOPED_TRACE(::testing::Message() << "descriptors " << limit);
    PseudoTerminal terminal(80, 43, false);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int fd = 0; fd < 3; ++fd) dup2(terminal.slave(), fd);
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      rlimit descriptors{limit, limit};
      setrlimit(RLIMIT_NOFILE, &descriptors);
      execl(guide.c_str(), "parkguide", data.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    auto give_up = std::chrono::steady_clock::now() + 10s;
    bool ended = false;
    while (!(ended = waitpid(child, &status, WNOHANG) == child) && std::chrono::steady_clock::now() < give_up) {
      terminal.drain();
      if (terminal.output().find("Kestovarrien") != std::string::npos) break;  // it runs: enough
    }
    if (!ended) {
      kill(child, SIGTERM);
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
      ran = true;
    } else {
      terminal.drain();
      const std::string output = terminal.output();
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << output;
      EXPECT_EQ(1, WEXITSTATUS(status)) << output;
      const std::string told = "parkguide: too few file descriptors: the limit (ulimit -n) is " + std::to_string(limit) + ",";
      EXPECT_TRUE(output.starts_with(told)) << ::testing::PrintToString(output);
    }
    EXPECT_TRUE(same_modes(terminal.found(), terminal.modes()));
  }
  EXPECT_TRUE(ran) << "no limit let the guide run";
}

}  // namespace
}  // namespace kpg
