// What the Windows tone player writes to the sound device, checked at the
// device's calls: a fake wave output that plays its queued buffers on
// demand, reading each buffer only when it plays it, as a device does.
#include "host/windows/wave_feed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "host/audio/joined_wave.h"
#include "host/audio/square_wave.h"

namespace kpg {
namespace {

constexpr int kRate = WaveFeed::kSampleRate;
/// The square wave's level in the device's 16-bit samples.
const std::int16_t kLevel = static_cast<std::int16_t>(std::lround(SquareWave::kAmplitude * 32767.0f));
constexpr Micros kBeep{113'284};  // 400 Hz, two timer ticks
constexpr Micros kPlace{42'906};  // 74 Hz
constexpr Micros kUnit{1'716};    // the console starts a joined tone this early

class FakeWaveOut final : public WaveOut {
 public:
  unsigned open(int sample_rate) override {
    ++opens;
    opened_rate = sample_rate;
    if (refusal != 0) return refusal;
    is_open = true;
    prepared.assign(WaveFeed::kBuffers, {});
    finished.assign(WaveFeed::kBuffers, false);
    return 0;
  }
  void prepare(std::size_t index, std::span<const std::int16_t> samples) override {
    if (!is_open || index >= prepared.size()) {
      faults.push_back("prepare without an open device");
      return;
    }
    prepared[index] = samples;
  }
  void write(std::size_t index) override {
    if (!is_open || index >= prepared.size() || prepared[index].empty()) {
      faults.push_back("write of a buffer not prepared");
      return;
    }
    for (std::size_t queued_index : queued)
      if (queued_index == index) faults.push_back("write of a buffer still queued");
    queued.push_back(index);
    finished[index] = false;
  }
  bool done(std::size_t index) const override { return index < finished.size() && finished[index]; }
  void close() override {
    ++closes;
    is_open = false;
    queued.clear();
  }

  /// Plays the oldest queued buffer: its samples as they are now.
  bool play_one() {
    if (queued.empty()) return false;
    const std::size_t index = queued.front();
    queued.pop_front();
    heard.insert(heard.end(), prepared[index].begin(), prepared[index].end());
    finished[index] = true;
    return true;
  }

  unsigned refusal = 0;  ///< what open() gives: 0, or an error code
  int opens = 0;
  int closes = 0;
  int opened_rate = 0;
  bool is_open = false;
  std::vector<std::span<const std::int16_t>> prepared;
  std::vector<bool> finished;
  std::deque<std::size_t> queued;
  std::vector<std::int16_t> heard;
  std::vector<std::string> faults;
};

/// A feed over the fake, as the sound thread runs it.
struct Player {
  FakeWaveOut out;
  std::mutex lock;
  ToneStream stream{kRate, WaveFeed::kLeadSamples};
  WaveFeed feed{out, stream, lock};
  std::string finding;

  void start(int frequency_hz, Micros length, Micros now) {
    std::lock_guard<std::mutex> guard(lock);
    stream.start(frequency_hz, length, now);
  }
  /// Plays until `count` samples have been heard, refilling what is done.
  void hear(std::size_t count) {
    while (out.heard.size() < count) {
      if (!out.play_one()) break;
      feed.feed_done();
    }
  }
};

/// The same tones as the Linux hosts' sound makes them, in the device's
/// samples: silence for the lead, then each tone's samples from JoinedWave.
struct Tone {
  int frequency;
  Micros length;
  bool joins;
};
std::vector<std::int16_t> expected(const std::vector<Tone>& tones, std::size_t count) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(WaveFeed::kLeadSamples), 0);
  JoinedWave wave(kRate);
  for (const Tone& tone : tones) {
    std::vector<float> made(static_cast<std::size_t>(length_in_samples(tone.length, kRate)));
    wave.fill_tone(tone.frequency, tone.joins, made);
    for (float sample : made)
      samples.push_back(sample > 0 ? kLevel : sample < 0 ? static_cast<std::int16_t>(-kLevel) : 0);
  }
  samples.resize(count, 0);
  return samples;
}

/// First sounding sample, one past the last, and the number of sign
/// changes between.
struct Sounding {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t edges = 0;
};
Sounding sounding(const std::vector<std::int16_t>& samples) {
  Sounding result;
  while (result.first < samples.size() && samples[result.first] == 0) ++result.first;
  result.end = result.first;
  for (std::size_t i = result.first; i < samples.size(); ++i)
    if (samples[i] != 0) result.end = i + 1;
  for (std::size_t i = result.first + 1; i < result.end; ++i)
    if (samples[i] != samples[i - 1]) ++result.edges;
  return result;
}

// One tone after silence: a lead of silence, the square wave at a quarter
// of full scale at its frequency for exactly its length, then silence.
TEST(WaveFeedTest, AToneIsASquareWaveOfItsFrequencyAndLengthWithSilenceAfter) {
  struct Case {
    int frequency;
    Micros length;
  };
  const Case cases[] = {
      {400, kBeep}, {74, kPlace}, {1000, Micros(50'000)}, {37, Micros(250'000)}, {3000, Micros(7'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    Player player;
    ASSERT_TRUE(player.feed.open(player.finding));
    EXPECT_EQ(player.out.opened_rate, kRate);
    for (std::span<const std::int16_t> buffer : player.out.prepared)
      EXPECT_EQ(buffer.size(), WaveFeed::kBufferSamples);
    player.start(c.frequency, c.length, Micros(2'000'000));
    player.feed.feed_all();
    const std::size_t count =
        static_cast<std::size_t>(WaveFeed::kLeadSamples + length_in_samples(c.length, kRate)) +
        4 * WaveFeed::kBufferSamples;
    player.hear(count);
    ASSERT_GE(player.out.heard.size(), count);
    EXPECT_TRUE(player.out.faults.empty()) << player.out.faults.front();

    const std::vector<std::int16_t>& heard = player.out.heard;
    for (std::int16_t sample : heard)
      ASSERT_TRUE(sample == 0 || sample == kLevel || sample == -kLevel) << sample;
    const Sounding tone = sounding(heard);
    EXPECT_EQ(tone.first, static_cast<std::size_t>(WaveFeed::kLeadSamples));
    EXPECT_EQ(heard[tone.first], kLevel) << "a tone after silence begins with its high half";
    EXPECT_EQ(static_cast<std::int64_t>(tone.end - tone.first), length_in_samples(c.length, kRate));
    // Two edges a period: the frequency within half a period over the tone.
    const double seconds = static_cast<double>(tone.end - tone.first) / kRate;
    EXPECT_NEAR(static_cast<double>(tone.edges) / 2 / seconds, c.frequency, 1 / seconds);
    EXPECT_EQ(heard, expected({{c.frequency, c.length, false}}, heard.size()));
  }
}

// The beep and a park's tone the console starts just before the beep's end
// on the host clock, while the device plays: joined sample for sample as
// the Linux hosts join them, then silence.
TEST(WaveFeedTest, TwoTonesJoinAsTheLinuxHostsJoinThem) {
  Player player;
  ASSERT_TRUE(player.feed.open(player.finding));
  const Micros now(5'000'000);
  player.start(400, kBeep, now);
  player.feed.feed_all();
  player.hear(3 * WaveFeed::kBufferSamples);
  player.start(74, kPlace, now + kBeep - kUnit);
  const std::size_t count = 20'000;
  player.hear(count);
  ASSERT_GE(player.out.heard.size(), count);
  EXPECT_TRUE(player.out.faults.empty()) << player.out.faults.front();
  EXPECT_EQ(player.out.heard, expected({{400, kBeep, false}, {74, kPlace, true}}, player.out.heard.size()));
  const Sounding tones = sounding(player.out.heard);
  EXPECT_EQ(static_cast<std::int64_t>(tones.end - tones.first),
            length_in_samples(kBeep, kRate) + length_in_samples(kPlace, kRate));
  EXPECT_LT(tones.end, player.out.heard.size()) << "no silence after";
}

// No device: nothing is prepared or written, one line says so until a
// device opens again, and the tones wanted meanwhile are not sounded late
// by the device that opens for a later one.
TEST(WaveFeedTest, WithoutADeviceTheTonesAloneAreLost) {
  Player player;
  player.out.refusal = 6;
  player.start(400, kBeep, Micros(1'000'000));
  EXPECT_FALSE(player.feed.open(player.finding));
  EXPECT_EQ(player.finding, "no sound device: waveOutOpen gave 6");
  EXPECT_FALSE(player.feed.is_open());
  player.finding.clear();
  player.start(800, kBeep, Micros(1'200'000));
  EXPECT_FALSE(player.feed.open(player.finding));
  EXPECT_EQ(player.finding, "") << "told again at every tone";
  player.feed.close();
  EXPECT_EQ(player.out.closes, 0) << "a device never opened is closed";
  EXPECT_TRUE(player.out.prepared.empty());
  EXPECT_TRUE(player.out.queued.empty());

  // A device comes: only the tone started now sounds, whole.
  player.out.refusal = 0;
  player.start(74, kPlace, Micros(3'000'000));
  ASSERT_TRUE(player.feed.open(player.finding));
  player.feed.feed_all();
  const std::size_t count = 12'000;
  player.hear(count);
  EXPECT_TRUE(player.out.faults.empty()) << player.out.faults.front();
  EXPECT_EQ(player.out.heard, expected({{74, kPlace, false}}, player.out.heard.size()));
  player.feed.close();
  EXPECT_EQ(player.out.closes, 1);

  // Gone again: told again.
  player.out.refusal = 2;
  EXPECT_FALSE(player.feed.open(player.finding));
  EXPECT_EQ(player.finding, "no sound device: waveOutOpen gave 2");
}

// No device: one opening is tried for the tone that found none, none for
// the tones of the next kRetryTime (dropped, never sounded late), and the
// first tone after it tries again; a device there by then plays that tone
// alone, whole. The player's start and its sound thread, played in turn.
TEST(WaveFeedTest, WithoutADeviceOneOpeningIsTriedPerRetryTime) {
  Player player;
  player.out.refusal = 6;
  int wakes = 0;
  // The sound thread woken: it tries the device if the feed says so and
  // plays what it has.
  auto wake = [&] {
    ++wakes;
    if (!player.feed.may_open() || !player.feed.open(player.finding)) return;
    player.feed.feed_all();
    player.hear(12'000);
    player.feed.close();
  };
  // A tone as the player starts it: placed, the thread woken when the
  // feed asks for the device.
  auto tone = [&](int frequency, Micros length, Micros now) {
    if (player.feed.place(frequency, length, now)) wake();
  };
  // Two tones ask before the thread gets to the device: one opening.
  const Micros first(1'000'000);
  ASSERT_TRUE(player.feed.place(400, kBeep, first - Micros(200'000)));
  ASSERT_TRUE(player.feed.place(400, kBeep, first));
  wake();
  wake();
  EXPECT_EQ(player.out.opens, 1);
  EXPECT_EQ(player.finding, "no sound device: waveOutOpen gave 6");
  // A list scrolled through for the next five seconds, with rests between.
  for (Micros at = first + Micros(150'000); at < first + WaveFeed::kRetryTime; at += Micros(150'000)) {
    tone(74, kPlace, at);
    tone(0, kUnit, at + kPlace);
  }
  EXPECT_EQ(player.out.opens, 1) << "tried again within the retry time";
  EXPECT_EQ(wakes, 2);

  // A device is plugged in: not looked for before the retry time is over,
  // then used for the next tone, which alone sounds.
  player.out.refusal = 0;
  tone(74, kPlace, first + WaveFeed::kRetryTime - Micros(1));
  EXPECT_EQ(player.out.opens, 1);
  tone(900, kPlace, first + WaveFeed::kRetryTime);
  EXPECT_EQ(player.out.opens, 2);
  EXPECT_TRUE(player.out.faults.empty()) << player.out.faults.front();
  EXPECT_EQ(player.out.heard, expected({{900, kPlace, false}}, player.out.heard.size()));

  // With a device that opened, every tone opens it again (it is closed
  // after each here), however close together.
  tone(400, kBeep, first + WaveFeed::kRetryTime + Micros(200'000));
  tone(400, kBeep, first + WaveFeed::kRetryTime + Micros(400'000));
  EXPECT_EQ(player.out.opens, 4);

  // Gone again: the retry time counts from the tone that found it gone;
  // rests never ask for it.
  player.out.refusal = 2;
  const Micros gone = first + Micros(8'000'000);
  tone(400, kBeep, gone);
  EXPECT_EQ(player.out.opens, 5);
  tone(400, kBeep, gone + WaveFeed::kRetryTime - Micros(1'000));
  tone(0, kBeep, gone + WaveFeed::kRetryTime);
  EXPECT_EQ(player.out.opens, 5);
  tone(400, kBeep, gone + WaveFeed::kRetryTime);
  EXPECT_EQ(player.out.opens, 6);
  EXPECT_EQ(player.finding, "no sound device: waveOutOpen gave 2");
}

}  // namespace
}  // namespace kpg
