// The user's lock states where the terminal does not send them: what a key
// the terminal sent becomes with them, and the guide on a pseudo-terminal
// (tmux's) reading them from the X display its DISPLAY names.
#include "host/terminal/lock_lights.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "console/keys.h"
#include "host/terminal/debug_log.h"
#include "tests/support/programs.h"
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

TEST(LockLights, ADisplayThatDoesNotAnswerIsNoSource) {
  TempFolder folder;
  const std::string log_file = (folder.path() / "log").string();
  {
    DebugLog log(log_file.c_str());
    // The test's standard input is no virtual console (ctest gives none).
    EXPECT_EQ(nullptr, LockLights::open(-1, nullptr, log));
    EXPECT_EQ(nullptr, LockLights::open(-1, "", log));
    EXPECT_EQ(nullptr, LockLights::open(-1, ":65000", log));
  }
  std::ifstream in(log_file);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(std::string::npos, text.find("locks not from X display :65000")) << text;
}

/// The guide in tmux with DISPLAY at a server of the test's own whose lock
/// keys the test sets.
class LocksFromTheDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available() || !find_program("Xvfb") || !find_program("xdotool"))
      GTEST_SKIP() << "tmux, Xvfb or xdotool is not installed";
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

}  // namespace
}  // namespace kpg::testing
