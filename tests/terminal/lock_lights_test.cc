// The user's lock states where the terminal does not send them: what a key
// the terminal sent becomes with them, displays that cannot be had (fake
// servers of the test's own), and the guide on a pseudo-terminal (tmux's)
// following them on the X display its DISPLAY names, or not held up by one
// that never answers.
#include "host/terminal/lock_lights.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/keys.h"
#include "host/terminal/debug_log.h"
#include "tests/support/fake_x_server.h"
#include "tests/support/programs.h"
#include "tests/support/pseudo_terminals.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/wrapped_guide.h"
#include "tests/window/xvfb_display.h"

namespace kpg::testing {
namespace {

constexpr std::uint8_t kCaps = kLocksKnown | kCapsLockOn;
constexpr std::uint8_t kNum = kLocksKnown | kNumLockOn;
constexpr std::uint8_t kNone = kLocksKnown;

KeyPress key(std::string_view name) {
  const std::optional<std::vector<KeyPress>> keys = parse_keys(name);
  EXPECT_TRUE(keys && keys->size() == 1) << name;
  return keys && !keys->empty() ? keys->front() : KeyPress{};
}

TEST(LockLights, KeysTheTerminalSentAsTypedWithTheLocks) {
  struct Case {
    const char* sent;  // the press the bytes decode to
    std::uint8_t locks;
    const char* typed;  // the press it was
  } cases[] = {
      {"S", kCaps, "s"},          // capital with Caps Lock: the key alone
      {"s", kCaps, "S"},          // small with Caps Lock: Shift with it
      {"S", kNone, "S"},          // without: as sent
      {"S", kNum, "S"},           // Num Lock leaves letters alone
      {"<a-S>", kCaps, "<a-s>"},  // Alt keeps its place
      {"<c-s>", kCaps, "<c-s>"},  // Ctrl with a letter sends the same byte either way
      {"5", kCaps, "5"},          // digits do not follow Caps Lock
      {"<down>", kCaps, "<down>"},
  };
  for (const Case& c : cases) {
    const KeyPress sent = key(c.sent);
    KeyPress want = key(c.typed);
    want.locks = c.locks;
    EXPECT_EQ(want, with_locks(sent, c.locks)) << c.sent << " with locks " << int{c.locks};
  }
  EXPECT_TRUE(depends_on_locks(key("S")));
  EXPECT_FALSE(depends_on_locks(key("<c-s>")));
  EXPECT_FALSE(depends_on_locks(key("7")));
  EXPECT_EQ(0x40, shift_flags_of(kCaps));
  EXPECT_EQ(0x20, shift_flags_of(kNum));
  EXPECT_EQ(0x60, shift_flags_of(kCaps | kNum));
  EXPECT_EQ(0, shift_flags_of(kNone));
}

std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A display that cannot be had costs nothing at the opening, tells nothing
// while it is tried, and is given up, for good, with one line saying why:
// nobody listening, a server that never answers, one that sends a setup's
// start and no more, one that answers garbage.
TEST(LockLights, ADisplayThatCannotBeHadCostsNothingAndIsGivenUpOnce) {
  struct Case {
    std::string what;
    std::optional<HostileDisplay> hostile;  // none: nobody listens at :65000
  };
  std::vector<Case> cases = {{"nobody listening", std::nullopt}};
  for (const HostileDisplay& hostile : kHostileDisplays) cases.push_back({hostile.what, hostile});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<FakeXServer> server;
    std::string display = ":65000";
    if (c.hostile) {
      server = std::make_unique<FakeXServer>(c.hostile->kind, c.hostile->tcp);
      ASSERT_TRUE(server->started());
      display = server->display();
    }
    TempFolder folder;
    DebugLog log((folder.path() / "log").c_str());
    const auto opening = std::chrono::steady_clock::now();
    // The test's standard input is no virtual console (ctest gives none).
    std::unique_ptr<LockLights> lights = LockLights::open(-1, display.c_str(), log);
    const auto opened = std::chrono::steady_clock::now() - opening;
    ASSERT_NE(nullptr, lights);
    EXPECT_LT(opened, LockLights::kDisplayAnswer) << "the opening waited for the display";
    EXPECT_EQ(std::nullopt, lights->read());
    EXPECT_NE(-1, lights->changes_fd());
    std::vector<std::string> notes;
    const auto give_up = std::chrono::steady_clock::now() + 10 * LockLights::kDisplayAnswer;
    while (!lights->failed() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(lights->failed());
    EXPECT_EQ(std::nullopt, lights->read());
    for (const std::string& note : lights->take_notes()) notes.push_back(note);
    for (const std::string& note : lights->take_notes()) notes.push_back(note);
    ASSERT_EQ(1u, notes.size()) << ::testing::PrintToString(notes);
    EXPECT_TRUE(notes[0].starts_with("locks not from X display " + display + ": ")) << notes[0];
    if (server) {
      EXPECT_GE(server->accepted(), 1) << "the display was not even tried";
    }
  }
  DebugLog quiet(nullptr);
  EXPECT_EQ(nullptr, LockLights::open(-1, nullptr, quiet));
  EXPECT_EQ(nullptr, LockLights::open(-1, "", quiet));
}

/// The guide in tmux with DISPLAY at a server of the test's own whose lock
/// keys the test sets.
class LocksFromTheDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available() || !find_program("Xvfb") || !find_program("xdotool"))
      GTEST_SKIP() << "tmux, Xvfb or xdotool is not installed";
    KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
    ASSERT_TRUE(std::filesystem::exists(binary_dir() / "parkguide")) << "build parkguide first";
    ASSERT_TRUE(x_.started()) << x_.log("xvfb.log");
  }
  bool press(const std::string& key) const {
    return output_of({find_program("xdotool")->string(), "key", key}, x_.display()).has_value();
  }

  XvfbDisplay x_;
  TempFolder folder_;
};

TEST_F(LocksFromTheDisplay, TheSKeyAloneOpensTheSearchWithTheUsersCapsLock) {
  // What the terminal sends for the S key, and whether the search opens.
  struct Case {
    bool caps_lock;
    const char* sent;
    bool search;
  } cases[] = {
      {true, "S", true},    // the S key alone with Caps Lock on
      {true, "s", false},   // Shift+S with Caps Lock on: the list beeps
      {false, "s", true},   // the S key alone
      {false, "S", false},  // Shift+S
  };
  bool caps_on = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sent) + (c.caps_lock ? " with Caps Lock" : " without"));
    if (c.caps_lock != caps_on) {
      ASSERT_TRUE(press("Caps_Lock"));
      caps_on = c.caps_lock;
    }
    const std::filesystem::path run = folder_.path() / (std::string(c.sent) + (c.caps_lock ? "-caps" : ""));
    std::filesystem::create_directories(run);
    std::unique_ptr<TmuxSession> session =
        start_wrapped_guide(run, 80, 43, "LC_ALL=C.UTF-8 TERM=tmux-256color DISPLAY=" + x_.display(),
                            binary_dir() / "parkguide", std::filesystem::path(KPG_SOURCE_DIR) / "data");
    ASSERT_TRUE(session->started());
    auto showing = [&](int row, const std::string& text) {
      return session->wait_for([&](const TmuxSession::Screen& screen) { return text_at(screen, row, 1, text); });
    };
    ASSERT_TRUE(showing(2, std::string(21, ' ') + "Kestovarrien Provincial Parks Guide"));
    session->type("x");
    ASSERT_TRUE(showing(1, "\u25BA")) << ::testing::PrintToString(session->screen());
    session->type(c.sent);
    if (c.search) {
      EXPECT_TRUE(showing(15, "Enter search criteria:")) << ::testing::PrintToString(session->screen());
    } else {
      // The list beeps, empties the keyboard and waits: a Down sent until
      // one is taken moves its pointer, which it would not on the search's
      // line.
      bool moved = false;
      for (int tries = 0; tries < 20 && !moved; ++tries) {
        session->type("\x1b[B");
        moved = session->wait_for([](const TmuxSession::Screen& screen) { return !text_at(screen, 1, 1, "\u25BA"); },
                                  std::chrono::milliseconds(300));
      }
      EXPECT_TRUE(moved) << ::testing::PrintToString(session->screen());
      EXPECT_FALSE(text_at(session->screen(), 15, 1, "Enter search criteria:"));
    }
  }
}

/// The guide in tmux with its debug log, on the data in the source tree.
std::unique_ptr<TmuxSession> start_logged_guide(const std::filesystem::path& folder, const std::string& environment) {
  return start_wrapped_guide(folder, 80, 43,
                             // With a display named, the sound library's D-Bus looks
                             // for its bus there and keeps what it allocates to the end.
                             "LC_ALL=C.UTF-8 TERM=tmux-256color SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
                             "KPG_DEBUG_LOG=" +
                                 shell_quote((folder / "debug.log").string()) + " " + environment,
                             binary_dir() / "parkguide", std::filesystem::path(KPG_SOURCE_DIR) / "data");
}

bool shows(TmuxSession& session, int row, const std::string& text) {
  return session.wait_for([&](const TmuxSession::Screen& screen) { return text_at(screen, row, 1, text); });
}
const std::string kTitle = std::string(21, ' ') + "Kestovarrien Provincial Parks Guide";

bool holds(const TmuxSession::Screen& screen, std::string_view text) {
  for (const std::string& line : screen)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// A display that never answers, or answers what is no X, holds up neither
// the title (it comes before the display could even be given up) nor any
// key, before or after it is given up; the locks are what the terminal
// says (the S key alone opens the search), and one line tells why the
// display gave none.
TEST(LockLights, AHostileDisplayHoldsUpNeitherTheTitleNorAKey) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
  ASSERT_TRUE(std::filesystem::exists(binary_dir() / "parkguide")) << "build parkguide first";
  for (const HostileDisplay& hostile : kHostileDisplays) {
    SCOPED_TRACE(hostile.what);
    FakeXServer server(hostile.kind, hostile.tcp);
    ASSERT_TRUE(server.started());
    TempFolder folder;
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<TmuxSession> session = start_logged_guide(folder.path(), "DISPLAY=" + server.display());
    ASSERT_TRUE(session->started());
    ASSERT_TRUE(shows(*session, 2, kTitle)) << ::testing::PrintToString(session->screen());
    const auto title = std::chrono::steady_clock::now() - started;
    EXPECT_LT(title, LockLights::kDisplayAnswer) << "the title waited for the display";
    session->type("x");
    ASSERT_TRUE(shows(*session, 1, "\u25BA")) << ::testing::PrintToString(session->screen());
    // Past the time the display had: it is given up at the next key.
    while (std::chrono::steady_clock::now() - started < 2 * LockLights::kDisplayAnswer)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    session->type("s");
    ASSERT_TRUE(shows(*session, 15, "Enter search criteria:")) << ::testing::PrintToString(session->screen());
    session->type("0\r");
    ASSERT_TRUE(session->wait_for([](const TmuxSession::Screen& screen) { return holds(screen, "Press any key."); }))
        << ::testing::PrintToString(session->screen());
    session->type("x");
    ASSERT_TRUE(shows(*session, 1, "\u25BA")) << ::testing::PrintToString(session->screen());
    session->send("Escape");
    EXPECT_EQ(0, wait_for_wrapped_guide_end(*session).status) << ::testing::PrintToString(session->screen());
    const std::string log = file_text(folder.path() / "debug.log");
    EXPECT_EQ(1, count_of(log, "locks not from X display " + server.display() + ": ")) << log.substr(0, 3000);
    EXPECT_EQ(0, count_of(log, "locks known")) << log.substr(0, 3000);
  }
}

// Caps Lock turned on a park's page, where no letter is read: back in the
// list the S key alone (what the terminal then sends for it) opens the
// search, as on the PC, rather than the change being taken with that key
// inside the list's own wait (which forces Caps Lock on), where it beeped.
// And the reverse. The change is heard from the display when it happens.
TEST_F(LocksFromTheDisplay, ACapsLockChangeOnAParksPageIsTakenThere) {
  struct Case {
    bool caps_before;
    const char* sent;  // the S key alone as the terminal sends it after the change
  } cases[] = {{false, "S"}, {true, "s"}};
  bool caps_on = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps_before ? "Caps Lock turned off" : "Caps Lock turned on");
    if (c.caps_before != caps_on) {
      ASSERT_TRUE(press("Caps_Lock"));
      caps_on = c.caps_before;
    }
    const std::filesystem::path run = folder_.path() / (c.caps_before ? "off" : "on");
    std::filesystem::create_directories(run);
    std::unique_ptr<TmuxSession> session = start_logged_guide(run, "DISPLAY=" + x_.display());
    ASSERT_TRUE(session->started());
    ASSERT_TRUE(shows(*session, 2, kTitle));
    session->type("x");
    ASSERT_TRUE(shows(*session, 1, "\u25BA")) << ::testing::PrintToString(session->screen());
    session->send("Enter");
    ASSERT_TRUE(
        session->wait_for([](const TmuxSession::Screen& screen) { return holds(screen, "Press <M> for a map"); }))
        << ::testing::PrintToString(session->screen());
    ASSERT_TRUE(press("Caps_Lock"));
    caps_on = !caps_on;
    const std::string changed = std::string("locks changed: locks:") + (caps_on ? " caps" : " none");
    ASSERT_TRUE(session->wait_for(
        [&](const TmuxSession::Screen&) { return file_text(run / "debug.log").find(changed) != std::string::npos; }))
        << file_text(run / "debug.log").substr(0, 3000);
    session->type(" ");
    ASSERT_TRUE(shows(*session, 1, "\u25BA")) << ::testing::PrintToString(session->screen());
    session->type(c.sent);
    EXPECT_TRUE(shows(*session, 15, "Enter search criteria:")) << ::testing::PrintToString(session->screen());
  }
}

// The display stopped in the middle of the run (SIGSTOP): the letters that
// follow are taken at once, the search runs and Esc ends the guide.
TEST_F(LocksFromTheDisplay, ADisplayStoppedInTheRunHoldsUpNoKey) {
  ASSERT_GT(x_.pid(), 0);
  std::unique_ptr<TmuxSession> session = start_logged_guide(folder_.path(), "DISPLAY=" + x_.display());
  ASSERT_TRUE(session->started());
  ASSERT_TRUE(shows(*session, 2, kTitle));
  ASSERT_TRUE(session->wait_for([&](const TmuxSession::Screen&) {
    return file_text(folder_.path() / "debug.log").find("locks from X display") != std::string::npos;
  })) << file_text(folder_.path() / "debug.log").substr(0, 3000);
  ASSERT_EQ(0, kill(x_.pid(), SIGSTOP));
  struct Continue {
    pid_t pid;
    ~Continue() { kill(pid, SIGCONT); }
  } going_on{x_.pid()};
  session->type("x");
  ASSERT_TRUE(shows(*session, 1, "\u25BA")) << ::testing::PrintToString(session->screen());
  session->type("s");
  ASSERT_TRUE(shows(*session, 15, "Enter search criteria:")) << ::testing::PrintToString(session->screen());
  session->type("0\r");
  ASSERT_TRUE(session->wait_for([](const TmuxSession::Screen& screen) { return holds(screen, "Press any key."); }))
      << ::testing::PrintToString(session->screen());
  session->type("x");
  ASSERT_TRUE(shows(*session, 1, "\u25BA")) << ::testing::PrintToString(session->screen());
  session->send("Escape");
  EXPECT_EQ(0, wait_for_wrapped_guide_end(*session).status) << ::testing::PrintToString(session->screen());
}

}  // namespace
}  // namespace kpg::testing
