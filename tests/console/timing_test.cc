// Tones, the bell, pauses and when the console shows its output, all on
// the headless host's virtual clock.
#include <gtest/gtest.h>

#include "console/console.h"
#include "host/headless/headless_host.h"
#include "tests/support/error_of.h"

namespace kpg {
namespace {

using testing::error_of;

using namespace std::chrono_literals;

TEST(ToneArithmetic, UnitsAndPauseTicks) {
  struct UnitCase {
    double ticks;
    std::int64_t units;
  };
  // The results fit 33 units to a tick with the fraction dropped: 0.75 gives 24.75 and so 24, and
  // 0.5 gives 16. A length of 3000 ticks is held at 65535.
  for (auto [ticks, units] : {UnitCase{2, 66}, {0.75, 24}, {1, 33}, {0.5, 16}, {3000, 65535}})
    EXPECT_EQ(tone_units(ticks), units) << ticks;
  struct PauseCase {
    std::int32_t seconds;
    std::int64_t ticks;
  };
  // The results fit 18.2 ticks a second, rounded to the nearest: 3 seconds are 54.6 and so 55,
  // while 1 second is 18.2 and so 18. A negative pause is 0, and so is one of 131072 seconds,
  // although 131071 still counts in full.
  for (auto [seconds, ticks] : {PauseCase{3, 55}, {1, 18}, {2, 36}, {4, 73}, {5, 91}, {0, 0}, {-1, 0}, {131071, 2385492}, {131072, 0}})
    EXPECT_EQ(pause_ticks(seconds), ticks) << seconds;
  
  // 55 ticks at 18.2 a second last about 3.022 seconds, slightly more than the 3 asked for. The
  // margin of 2 microseconds allows for rounding.
  EXPECT_NEAR(static_cast<double>(ticks_to_micros(55).count()), 3'021'978, 2);
}

// No text size is set here, so a console starts with the display as it was found. The last test of
// this fixture depends on that.
class TimingTest : public ::testing::Test {
 protected:
  HeadlessHost host;
  Console console{host};
};

TEST_F(TimingTest, ATonesWaitsForTheOneBefore) {
  console.play_tone(400, 2);
  EXPECT_EQ(host.now(), 0us) << "play_tone returns while the tone sounds";
  // This second call is the one that has to wait, and the virtual clock moves on during it.
  console.play_tone(1110, 0.75f);
  ASSERT_EQ(host.tones().size(), 2u);
  const auto& first = host.tones()[0];
  const auto& second = host.tones()[1];
  EXPECT_EQ(first.frequency, 400);
  EXPECT_EQ(first.length, tone_units_to_micros(66));
  EXPECT_EQ(second.length, tone_units_to_micros(24));
  // It may start when at most one unit of the first is left.
  EXPECT_GE(second.start, first.start + tone_units_to_micros(65));
  EXPECT_LE(second.start, first.start + tone_units_to_micros(66));
}

// A host whose first tone takes 80 ms to start (the sound device opening on
// a loaded machine), less than the beep lasts.
class SlowToStartHost : public HeadlessHost {
 public:
  struct Start {
    Micros begins;
    Micros length;
  };
  // Notes the planned beginning before any delay. The size check works because the entry is added
  // first: it is 1 during the first call alone, so later tones start without the 80 ms.
  void start_tone(int frequency_hz, Micros length, Micros begins) override {
    starts.push_back({begins, length});
    HeadlessHost::start_tone(frequency_hz, length, begins);
    if (starts.size() == 1) wait_event(now() + 80ms);  // no key is scripted: the clock moves on
  }
  std::vector<Start> starts;
};

// The beginnings must join exactly. If the console counted from the time the call returned, the
// delay of the first tone would push the second one back.
TEST(SlowToStartTones, EachBeginsWhereTheOneBeforeEndsHoweverLateTheCallReturned) {
  SlowToStartHost host;
  Console console{host};
  console.play_tone(400, 2);
  console.play_tone(37, 0.75f);
  console.play_tone(74, 0.75f);
  ASSERT_EQ(host.starts.size(), 3u);
  for (std::size_t i = 1; i < host.starts.size(); ++i)
    EXPECT_EQ(host.starts[i].begins, host.starts[i - 1].begins + host.starts[i - 1].length) << "tone " << i + 1;
}

TEST_F(TimingTest, ToneErrorsAndTheRest) {
  // Lengths below 0 or from 65536 up and frequencies below 37, except 0, are refused before the
  // host is asked for a tone, so none is recorded.
  EXPECT_EQ(error_of([&] { console.play_tone(400, -1); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { console.play_tone(400, 65536); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { console.play_tone(36, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { console.play_tone(-5, 1); }), kIllegalFunctionCall);
  EXPECT_TRUE(host.tones().empty());
  console.play_tone(0, 1);  // a rest of the same length
  console.play_tone(37, 1);
  ASSERT_EQ(host.tones().size(), 2u);
  EXPECT_EQ(host.tones()[0].frequency, 0);
  // A length of 0 drops what is left of the tone at 37. The next tone can then begin at the same
  // moment on the clock as the one that was stopped.
  console.play_tone(37, 0);  // stops what sounds
  EXPECT_EQ(host.tone_stops(), 1);
  console.play_tone(74, 1);
  EXPECT_EQ(host.tones().back().start, host.tones()[1].start) << "nothing to wait for after a stop";
}

TEST_F(TimingTest, TheBellWaitsForTheToneToEnd) {
  console.play_tone(400, 2);
  // The bell waits for the full 66 units, whereas a following tone may be handed over one unit
  // early.
  console.ring_bell();
  ASSERT_EQ(host.bells().size(), 1u);
  EXPECT_EQ(host.bells()[0], tone_units_to_micros(66));
}

TEST_F(TimingTest, SleepEndsAfterItsTicksOrAtAKeyPressThatStaysQueued) {
  console.sleep_seconds(3);
  EXPECT_EQ(host.now(), ticks_to_micros(55));

  // The key comes one second into the second sleep and cuts it short. The sleep does not take the
  // key, so poll_key still finds it.
  host.type_at(host.now() + 1s, "q");
  Micros started = host.now();
  console.sleep_seconds(3);
  EXPECT_EQ(host.now() - started, 1s);
  EXPECT_EQ(console.poll_key(), "q");
}

TEST_F(TimingTest, ShiftAloneEndsASleepButLeavesNothingQueued) {
  // Shift counts as a press for the sleep but has no key text, so poll_key returns an empty
  // string.
  host.type_at(500ms, "<shift>");
  console.sleep_seconds(3);
  EXPECT_EQ(host.now(), 500ms);
  EXPECT_EQ(console.poll_key(), "");
}

TEST_F(TimingTest, AKeyAlreadyQueuedDoesNotEndASleep) {
  // The key is there before the sleep begins. What ends a sleep is a press made during it, so the
  // full 18 ticks pass.
  host.type_at(0us, "a");
  console.sleep_seconds(1);
  EXPECT_EQ(host.now(), ticks_to_micros(18));
  EXPECT_EQ(console.poll_key(), "a");
}

TEST_F(TimingTest, OutputIsShownOnlyWhenTheProgramWaits) {
  console.set_text_size(80, 43);
  console.print_line("one");
  console.print_line("two");
  EXPECT_TRUE(host.frames().empty());
  host.type("x");
  // Waiting for a key is what sends the screen out. Both lines arrive in a single frame, and the
  // second wait adds none because the screen is unchanged.
  console.wait_key();
  ASSERT_EQ(host.frames().size(), 1u);
  EXPECT_EQ(host.frames()[0].row_text(2), "two");
  host.type("y");
  console.wait_key();
  EXPECT_EQ(host.frames().size(), 1u) << "nothing changed, nothing shown again";
}

TEST_F(TimingTest, TheFirstOutputGoesToTheDisplayAsFound) {
  // Before a size is set, output goes to the host as plain text with CR LF. Ending the program,
  // which is done by throwing ProgramEnd, does not switch the display either.
  console.print_line("This program requires EGA or better.");
  EXPECT_EQ(host.teletype_output(), "This program requires EGA or better.\r\n");
  EXPECT_THROW(console.end_program(), ProgramEnd);
  EXPECT_TRUE(host.frames().empty()) << "the display was never switched";
}

}  // namespace
}  // namespace kpg
