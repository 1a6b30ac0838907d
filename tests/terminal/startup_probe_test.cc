// The start-up probe fed as a terminal sends: answers whole, late, in
// pieces, mixed with keys, or never, with the time passed in.
#include "host/terminal/startup_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kpg {
namespace {

using namespace std::chrono_literals;
using Clock = StartupProbe::Clock;

// kitty's answers to the first round, then to the second (its keyboard,
// cursor shape and colour, graphics).
const std::string kFirstAnswers = "\x1bP>|kitty(0.26.5)\x1b\\" "\x1b[6;20;10t" "\x1b[?62;c";
const std::string kGraphicsAnswer = "\x1b_Gi=31;OK\x1b\\";
const std::string kSecondAnswers =
    "\x1b[?0u" "\x1bP1$r1 q\x1b\\" "\x1b]12;rgb:cccc/cccc/cccc\x1b\\" + kGraphicsAnswer + "\x1b[?62;c";

/// Bytes that arrive `after` the ones before (the first: after the queries).
struct Piece {
  Clock::duration after;
  std::string bytes;
};

/// The host's part: the probe fed piece by piece, its held bytes let go
/// whenever their time comes before the next piece (and at the end, once
/// nothing more comes); the queries it asks for, and the bytes it gives
/// back for the keys.
struct Fed {
  std::string keys;
  std::string queries;
};
Fed feed(StartupProbe& probe, Clock::time_point& now, const std::vector<Piece>& pieces, bool to_the_end = true) {
  Fed run;
  auto let_go_until = [&](Clock::time_point until) {
    while (std::optional<Clock::time_point> due = probe.deadline()) {
      if (*due > until) break;
      run.keys += probe.expire(*due);
    }
  };
  for (const Piece& piece : pieces) {
    let_go_until(now + piece.after);
    now += piece.after;
    run.keys += probe.feed(piece.bytes, now);
    run.queries += probe.take_queries();
  }
  if (to_the_end) let_go_until(now + 1h);
  return run;
}

/// `bytes` one at a time, `gap` apart.
std::vector<Piece> byte_by_byte(const std::string& bytes, Clock::duration gap) {
  std::vector<Piece> pieces;
  for (char c : bytes) pieces.push_back({gap, std::string(1, c)});
  return pieces;
}

TerminalAnswers kitty_answers() {
  TerminalAnswers answers;
  answers.device_attributes = true;
  answers.terminal_class = 62;
  answers.kitty_keyboard = true;
  answers.cursor_style = 1;
  answers.cursor_colour = "rgb:cccc/cccc/cccc";
  answers.string_end = "\x1b\\";
  answers.kitty_graphics = true;
  answers.version = "kitty(0.26.5)";
  answers.cell_width = 10;
  answers.cell_height = 20;
  return answers;
}

TEST(StartupProbe, AnswersHoweverTheyArriveAreTakenAndNoneBecomesKeys) {
  struct Case {
    std::string what;
    std::vector<Piece> first;  ///< the first round's answers, as they arrive
  };
  std::vector<Case> cases = {
      {"at once", {{3ms, kFirstAnswers}}},
      {"a byte a second", byte_by_byte(kFirstAnswers, 1s)},
      {"a byte every 1.4 s", byte_by_byte(kFirstAnswers, 1400ms)},
      {"after their first byte, the rest 300 ms late", {{3ms, kFirstAnswers.substr(0, 1)}, {300ms, kFirstAnswers.substr(1)}}},
      {"with keys typed among them", {{3ms, "x" + kFirstAnswers.substr(0, 9)}, {50ms, kFirstAnswers.substr(9) + "\r"}}},
  };
  // Cut after every byte, the rest 300 ms late (inside a string, between
  // the ESC and the backslash of its end, inside a CSI answer).
  for (std::size_t cut = 1; cut < kFirstAnswers.size(); ++cut)
    cases.push_back({"cut after byte " + std::to_string(cut),
                     {{3ms, kFirstAnswers.substr(0, cut)}, {300ms, kFirstAnswers.substr(cut)}}});
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Clock::time_point now{};
    StartupProbe probe(QueryRounds{}, now);
    EXPECT_EQ(startup_queries(), probe.take_queries());
    const Fed first = feed(probe, now, test.first, false);
    EXPECT_TRUE(first.queries.starts_with("\x1b[?u")) << "the second round not asked after the first";
    EXPECT_NE(std::string::npos, first.queries.find("\x1b_Gi=31"));
    const Fed second = feed(probe, now, {{5ms, kSecondAnswers}});
    EXPECT_EQ(test.what == "with keys typed among them" ? "x\r" : "", first.keys + second.keys);
    EXPECT_EQ(kitty_answers(), probe.answers());
    EXPECT_FALSE(probe.listening());
    EXPECT_EQ(2, probe.rounds_answered());
  }
}

TEST(StartupProbe, OnlyTheStartOfAnAwaitedAnswerIsHeldAndARealEscStillActs) {
  struct Case {
    std::string what;
    Clock::duration at;    ///< after the queries
    std::string bytes;     ///< cut short: nothing follows
    Clock::duration held;  ///< until given back for the keys
  };
  const Case cases[] = {
      {"Esc while answers are awaited", 100ms, "\x1b", StartupProbe::kHold},
      {"the start of a CSI answer", 100ms, "\x1b[?6", StartupProbe::kHold},
      {"the start of a string answer", 100ms, "\x1bP>|kit", StartupProbe::kHold},
      {"the start of a size answer", 100ms, "\x1b[6;2", StartupProbe::kHold},
      {"a key's sequence, cut", 100ms, "\x1b[1;5", StartupProbe::kSequenceGap},
      {"Esc once the patience has passed", StartupProbe::kPatience + 1ms, "\x1b", StartupProbe::kSequenceGap},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const Clock::time_point asked{};
    StartupProbe probe(QueryRounds{}, asked);
    probe.take_queries();
    const Clock::time_point at = asked + test.at;
    EXPECT_EQ("", probe.feed(test.bytes, at));
    ASSERT_TRUE(probe.deadline());
    EXPECT_EQ(at + test.held, *probe.deadline());
    EXPECT_EQ("", probe.expire(at + test.held - 1ms)) << "let go early";
    EXPECT_EQ(test.bytes, probe.expire(at + test.held)) << "held for good";
    EXPECT_FALSE(probe.deadline());
  }
}

TEST(StartupProbe, RoundsEndWhereTheTerminalSaysNothingMoreIsToBeAsked) {
  struct Case {
    std::string what;
    QueryRounds rounds;
    std::string first_answers;
    bool asked_again;
    bool graphics_asked;
  };
  const Case cases[] = {
      {"kitty", {}, kFirstAnswers, true, true},
      {"kitty where graphics may not be asked", {true, false}, kFirstAnswers, true, false},
      {"a VT220 that told nothing more", {}, "\x1b[?62;22c", true, false},
      {"a VT102 (st's answer)", {}, "\x1b[?6c", false, false},
      {"a terminal that answered the graphics query at once", {}, kGraphicsAnswer + kFirstAnswers, true, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Clock::time_point now{};
    StartupProbe probe(test.rounds, now);
    probe.take_queries();
    const Fed run = feed(probe, now, {{2ms, test.first_answers + "q"}});
    EXPECT_EQ(test.asked_again, !run.queries.empty());
    EXPECT_EQ(test.graphics_asked, run.queries.find("\x1b_G") != std::string::npos);
    EXPECT_EQ(1, probe.rounds_answered());
    EXPECT_TRUE(probe.answers().device_attributes);
    EXPECT_EQ(test.asked_again, probe.listening());
    // The key after the answers is a key, whether or not more are awaited.
    EXPECT_EQ("q", run.keys);
  }
}

TEST(StartupProbe, ASilentTerminalIsNoLongerAwaitedButAnswersLateAreStillTaken) {
  const Clock::time_point asked{};
  StartupProbe probe(QueryRounds{true, false}, asked);
  probe.take_queries();
  EXPECT_TRUE(probe.awaiting(asked + StartupProbe::kPatience - 1ms));
  EXPECT_FALSE(probe.awaiting(asked + StartupProbe::kPatience));
  EXPECT_TRUE(probe.listening());
  // Ten seconds on, over a slow link: whole answers are still answers,
  // and the keys around them keys.
  Clock::time_point now = asked + 10s;
  const Fed run = feed(probe, now, {{0ms, "a" + kFirstAnswers + "b"}, {20ms, kSecondAnswers.substr(0, 7)}}, false);
  EXPECT_EQ("ab", run.keys);
  EXPECT_EQ("kitty(0.26.5)", probe.answers().version);
  EXPECT_EQ("", feed(probe, now, {{20ms, kSecondAnswers.substr(7)}}).keys);
  EXPECT_TRUE(probe.answers().kitty_keyboard);
  EXPECT_FALSE(probe.listening());
  // Past the last answer everything is keys, at once.
  EXPECT_EQ("\x1b", probe.feed("\x1b", now));
}

}  // namespace
}  // namespace kpg
