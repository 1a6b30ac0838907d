// Tones placed in the device's stream: joined ones follow each other with
// no gap and no half period cut short, pauses on the host clock stay pauses,
// and the first tone after a silence is whole.
#include "host/audio/tone_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace kpg {
namespace {

constexpr int kRate = 48'000;
constexpr std::int64_t kLead = 2048;
constexpr float kHigh = SquareWave::kAmplitude;
constexpr Micros kBeep{113'284};   // 400 Hz, 2 ticks
constexpr Micros kPlace{42'906};   // 74 Hz, 0.75 ticks as 25 tone units
constexpr Micros kUnit{1'716};     // the console starts a tone this early

/// A stretch of equal samples.
struct SampleRun {
  float level;
  std::int64_t length;
};

std::vector<SampleRun> runs_of(ToneStream& stream, std::int64_t count) {
  std::vector<float> samples(static_cast<std::size_t>(count));
  stream.fill(samples);
  std::vector<SampleRun> runs;
  for (float sample : samples) {
    if (runs.empty() || runs.back().level != sample) runs.push_back({sample, 0});
    ++runs.back().length;
  }
  return runs;
}

/// The half periods of one tone in `runs` from `first`: how many, and
/// whether each is `half` samples (within one, for a half period that is
/// no whole number of samples) and alternates in sign.
struct HalfPeriods {
  std::size_t count = 0;
  std::int64_t samples = 0;
  bool whole = true;
};
HalfPeriods half_periods(const std::vector<SampleRun>& runs, std::size_t first, double half, std::size_t count) {
  HalfPeriods result;
  for (std::size_t i = first; i < runs.size() && result.count < count; ++i, ++result.count) {
    if (runs[i].level == 0) break;
    if (i > first && runs[i].level == runs[i - 1].level) result.whole = false;
    if (std::abs(static_cast<double>(runs[i].length) - half) > 1.0) result.whole = false;
    result.samples += runs[i].length;
  }
  return result;
}

std::int64_t samples_of(Micros length) { return length_in_samples(length, kRate); }

TEST(ToneStreamTest, TheBeepAndThePlacesToneJoinWithNoGapAndNoHalfPeriodCut) {
  ToneStream stream(kRate, kLead);
  // The device has already taken a little when the tones come.
  runs_of(stream, 300);
  stream.start(400, kBeep, Micros(5'000'000));
  stream.start(74, kPlace, Micros(5'000'000) + kBeep - kUnit);
  const std::vector<SampleRun> runs = runs_of(stream, 20'000);
  ASSERT_EQ(runs.front().level, 0);
  EXPECT_EQ(300 + runs.front().length, 300 + kLead) << "the first tone after a silence begins a lead after";
  EXPECT_EQ(runs[1].level, kHigh);

  // 400 Hz: half periods of exactly 60 samples, the last one whole too, so
  // the beep runs past its 5438 samples to the end of its 91st.
  const HalfPeriods beep = half_periods(runs, 1, 60, 91);
  EXPECT_TRUE(beep.whole);
  EXPECT_EQ(beep.count, 91u);
  // 74 Hz: 324.3 samples a half period, straight after, in the other sign.
  const std::size_t place_first = 1 + beep.count;
  ASSERT_LT(place_first, runs.size());
  EXPECT_NE(runs[place_first].level, 0) << "a gap between the beep and the place's tone";
  EXPECT_NE(runs[place_first].level, runs[place_first - 1].level);
  const HalfPeriods place = half_periods(runs, place_first, 48000.0 / 74 / 2, 6);
  EXPECT_TRUE(place.whole);
  // The place's tone ends where it was placed: the join does not drift.
  std::int64_t sounding = 0;
  for (const SampleRun& run : runs)
    if (run.level != 0) sounding += run.length;
  EXPECT_EQ(sounding, samples_of(kBeep) + samples_of(kPlace));
  EXPECT_EQ(runs.back().level, 0);
}

// Tones with a pause between them on the host clock keep that pause in the
// stream; one started within the join slack of the end follows at once.
TEST(ToneStreamTest, APauseOnTheHostClockStaysAPauseOfThatLength) {
  struct Case {
    Micros late;          ///< after the first tone's end on the host clock
    std::int64_t silence; ///< samples between the tones in the stream
  };
  const Case cases[] = {
      {Micros(0), 0},
      {ToneStream::kJoinSlack, 0},
      {Micros(20'000), 960},
      {Micros(30'000), 1440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late.count());
    ToneStream stream(kRate, kLead);
    // A rest, so that the tone's end is exact and no half period is finished.
    stream.start(0, Micros(10'000), Micros(0));
    stream.start(400, Micros(10'000), Micros(10'000));
    stream.start(800, Micros(10'000), Micros(20'000) + c.late);
    const std::vector<SampleRun> runs = runs_of(stream, 10'000);
    // The 400 Hz tone is 480 samples, eight half periods of 60 ending on
    // the low half, so the 800 Hz one starts high, at once or after the
    // silence.
    // (The phase is accumulated in floating point, so an edge may fall a
    // sample late.)
    std::size_t i = 1;
    std::int64_t first = 0;
    while (i < runs.size() && runs[i].level != 0 && first < 480) first += runs[i++].length;
    ASSERT_LT(i, runs.size());
    EXPECT_NEAR(static_cast<double>(first), 480, 1);
    if (c.silence == 0) {
      EXPECT_NE(runs[i].level, 0) << "a gap after the 400 Hz tone";
      EXPECT_NEAR(static_cast<double>(runs[i].length), 30, 1) << "800 Hz right after";
    } else {
      EXPECT_EQ(runs[i].level, 0);
      EXPECT_EQ(first + runs[i].length, 480 + c.silence);
      ASSERT_LT(i + 1, runs.size());
      EXPECT_EQ(runs[i + 1].level, kHigh);
    }
  }
}

// After a silence longer than the lead the device may have taken all that
// was placed; the next tone starts a lead after what it has taken, whole.
TEST(ToneStreamTest, TheFirstToneAfterALongSilenceIsWhole) {
  ToneStream stream(kRate, kLead);
  stream.start(400, kBeep, Micros(0));
  runs_of(stream, 2 * kRate);
  const std::int64_t taken = stream.position();
  stream.start(74, kPlace, Micros(2'000'000));
  const std::vector<SampleRun> runs = runs_of(stream, kRate / 2);
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[0].level, 0);
  EXPECT_EQ(runs[0].length, kLead);
  EXPECT_EQ(runs[1].level, kHigh);
  std::int64_t sounding = 0;
  for (const SampleRun& run : runs)
    if (run.level != 0) sounding += run.length;
  EXPECT_EQ(sounding, samples_of(kPlace));
  EXPECT_EQ(stream.position(), taken + kRate / 2);
}

TEST(ToneStreamTest, AStopSilencesAtOnceAndDropsWhatWasPlaced) {
  ToneStream stream(kRate, kLead);
  stream.start(400, kBeep, Micros(0));
  stream.start(74, kPlace, kBeep);
  runs_of(stream, kLead + 100);
  stream.stop();
  EXPECT_EQ(stream.quiet_from(), std::nullopt);
  const std::vector<SampleRun> runs = runs_of(stream, kRate);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].level, 0);
}

TEST(ToneStreamTest, QuietFromIsTheHostEndOfWhatWasPlacedAndTheLead) {
  ToneStream stream(kRate, kLead);
  EXPECT_EQ(stream.quiet_from(), std::nullopt);
  stream.start(400, kBeep, Micros(1'000'000));
  stream.start(74, kPlace, Micros(1'000'000) + kBeep - kUnit);
  const Micros lead_time((kLead * 1'000'000 + kRate - 1) / kRate);
  // Reckoned from the samples placed: the beep's and the tone's, joined.
  const Micros placed((samples_of(kBeep) + samples_of(kPlace)) * 1'000'000 / kRate);
  EXPECT_EQ(stream.quiet_from(), Micros(1'000'000) + placed + lead_time);
}

}  // namespace
}  // namespace kpg
