#include "host/audio/square_wave.h"
#include "host/audio/joined_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/audio/audio_test_support.h"

namespace kpg {
namespace {

using testing::measure_tone;

constexpr int kRate = 48'000;
constexpr float kHigh = SquareWave::kAmplitude;

std::vector<float> take(SquareWave& wave, std::size_t count) {
  std::vector<float> samples(count);
  wave.fill(samples);
  return samples;
}

bool only_levels(const std::vector<float>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](float s) { return s == kHigh || s == -kHigh; });
}
bool all_silent(const std::vector<float>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0; });
}

// Ten seconds of each tone: long enough that a period rounded to whole
// samples (74 Hz as 48000 / 648 = 74.07 Hz, 3108 Hz as 3200 Hz) is far
// outside the tolerance.
TEST(SquareWaveTest, KeepsTheExactFrequencyOverALongTone) {
  struct Case {
    int frequency;
  };
  for (Case c : {Case{37}, Case{74}, Case{400}, Case{1554}, Case{3108}}) {
    SCOPED_TRACE(c.frequency);
    SquareWave wave(kRate);
    wave.start(c.frequency, 10 * kRate);
    std::vector<float> samples = take(wave, 10 * kRate);
    EXPECT_TRUE(only_levels(samples));
    EXPECT_NEAR(measure_tone(samples, kRate).frequency_hz, c.frequency, 0.01);
    EXPECT_EQ(samples.front(), kHigh);  // every tone begins with its high half
  }
}

TEST(SquareWaveTest, AFrequencyAboveHalfTheRateAliasesButKeepsItsLength) {
  SquareWave wave(kRate);
  wave.start(32767, 5000);
  std::vector<float> tone = take(wave, 5000);
  EXPECT_TRUE(only_levels(tone));
  EXPECT_EQ(wave.samples_left(), 0);
  EXPECT_TRUE(all_silent(take(wave, 1000)));
}

// The console hands over lengths in microseconds of whole units of
// 2048 / 1,193,182 s; the player turns them into samples, rounded. 24 units
// are 41.19 ms (1977.3 samples at 48 kHz, 1816.6 at 44.1 kHz), 66 units
// 113.28 ms (5437.7 and 4995.8).
TEST(SquareWaveTest, SoundsTheConsolesToneLengthsToTheSample) {
  struct Case {
    std::int64_t units;
    int rate;
    std::int64_t samples;
  };
  for (Case c : {Case{24, 48'000, 1977}, Case{66, 48'000, 5438}, Case{24, 44'100, 1817}, Case{66, 44'100, 4996},
                 Case{1, 48'000, 82}}) {
    SCOPED_TRACE(::testing::Message() << c.units << " units at " << c.rate);
    std::int64_t length = length_in_samples(tone_units_to_micros(c.units), c.rate);
    EXPECT_EQ(length, c.samples);
    SquareWave wave(c.rate);
    wave.start(400, length);
    std::vector<float> samples = take(wave, static_cast<std::size_t>(c.samples) + 500);
    auto tone = measure_tone(samples, c.rate);
    EXPECT_EQ(tone.first, 0u);
    EXPECT_EQ(tone.span, static_cast<std::size_t>(c.samples));
    EXPECT_EQ(tone.nonzero, tone.span);
  }
}

TEST(SquareWaveTest, LengthsRoundToTheNearestSampleAndNeverGoNegative) {
  struct Case {
    Micros length;
    std::int64_t samples;
  };
  // At 48 kHz a sample is 20.83 us.
  for (Case c : {Case{Micros(0), 0}, Case{Micros(-5), 0}, Case{Micros(10), 0}, Case{Micros(11), 1},
                 Case{Micros(31), 1}, Case{Micros(32), 2}, Case{Micros(1'000'000), 48'000}}) {
    EXPECT_EQ(length_in_samples(c.length, kRate), c.samples) << c.length.count() << " us";
  }
}

TEST(SquareWaveTest, AStartReplacesTheSoundingTone) {
  SquareWave wave(kRate);
  wave.start(400, 10 * kRate);
  take(wave, 37);  // part way into a period of the old tone
  wave.start(74, 2 * kRate);
  EXPECT_EQ(wave.samples_left(), 2 * kRate);
  std::vector<float> samples = take(wave, 3 * kRate);
  auto tone = measure_tone(samples, kRate);
  EXPECT_EQ(tone.first, 0u);
  EXPECT_EQ(tone.span, static_cast<std::size_t>(2 * kRate));  // nothing left of the ten seconds
  EXPECT_NEAR(tone.frequency_hz, 74, 0.05);
  EXPECT_EQ(samples.front(), kHigh);
}

TEST(SquareWaveTest, StopSilencesAtOnce) {
  SquareWave wave(kRate);
  wave.start(400, kRate);
  take(wave, 100);
  wave.stop();
  EXPECT_EQ(wave.samples_left(), 0);
  EXPECT_TRUE(all_silent(take(wave, 1000)));
  wave.start(400, 10);  // and the wave still plays afterwards
  EXPECT_TRUE(only_levels(take(wave, 10)));
}

TEST(SquareWaveTest, ZeroHertzIsSilenceOfTheGivenLength) {
  SquareWave wave(kRate);
  wave.start(400, kRate);
  take(wave, 100);
  wave.start(0, 300);  // a rest replaces the tone, too
  EXPECT_TRUE(all_silent(take(wave, 200)));
  EXPECT_EQ(wave.samples_left(), 100);
  take(wave, 100);
  EXPECT_EQ(wave.samples_left(), 0);
}

TEST(SquareWaveTest, NothingSoundsBeforeTheFirstStart) {
  SquareWave wave(kRate);
  EXPECT_TRUE(all_silent(take(wave, 1000)));
}

// One tone after another, as signs: '+' high, '-' low, '0' silent. At
// 8 kHz a 1 kHz tone has half periods of 4 samples, 2 kHz of 2.
std::string joined_tones(const std::vector<std::pair<int, bool>>& tones, std::size_t length) {
  JoinedWave wave(8'000);
  std::string signs;
  for (const auto& [frequency, joins] : tones) {
    std::vector<float> samples(length);
    wave.fill_tone(frequency, joins, samples);
    for (float sample : samples) signs += sample > 0 ? '+' : sample < 0 ? '-' : '0';
    signs += ' ';
  }
  return signs;
}

TEST(JoinedWave, AJoinedToneWaitsForTheHalfPeriodBeforeToEndAndBeginsWithTheOtherHalf) {
  // 6 samples each: the first tone ends 2 samples into its low half.
  EXPECT_EQ("++++-- --++-- ", joined_tones({{1000, false}, {2000, true}}, 6));
  // Not joined, or after a rest: afresh, with the high half.
  EXPECT_EQ("++++-- ++--++ ", joined_tones({{1000, false}, {2000, false}}, 6));
  EXPECT_EQ("++++-- 000000 ++--++ ", joined_tones({{1000, false}, {0, true}, {2000, true}}, 6));
  // A tone that ended on its half period's end: the next begins at once, with the other half.
  EXPECT_EQ("++++ --++ ", joined_tones({{1000, false}, {2000, true}}, 4));
  // Tones shorter than what is left of the half period before are all the tone before's.
  EXPECT_EQ("+ + + + - ", joined_tones({{1000, false}, {2000, true}, {2000, true}, {2000, true}, {2000, true}}, 1));
}

}  // namespace
}  // namespace kpg
