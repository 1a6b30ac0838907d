// The guide's tone as it leaves the program: SDL's disk driver writes the
// device's samples to a file in real time, and the file is measured.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>
#include <vector>

#include "console/console.h"
#include "host/audio/sdl_tone_player.h"
#include "tests/audio/audio_test_support.h"

namespace kpg {
namespace {

using testing::ScopedEnv;
using testing::sdl_has_audio_driver;
using testing::TempFolder;

/// Channel 0 of the recording: raw 32-bit floats, `channels` per frame. A
/// frame the driver is still writing is left out.
std::vector<float> read_channel(const std::filesystem::path& file, int channels) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t frame = sizeof(float) * static_cast<std::size_t>(channels);
  std::vector<float> samples(bytes.size() / frame);
  for (std::size_t i = 0; i < samples.size(); ++i) std::memcpy(&samples[i], bytes.data() + i * frame, sizeof(float));
  return samples;
}

/// Whether the recording holds a tone followed by at least `silence` samples
/// of nothing: the tone has ended on its own, not at the closing.
bool holds_ended_tone(const std::vector<float>& samples, std::size_t silence) {
  auto last = std::find_if(samples.rbegin(), samples.rend(), [](float s) { return s != 0; });
  return last != samples.rend() && static_cast<std::size_t>(last - samples.rbegin()) >= silence;
}

TEST(ToneRecordingTest, TheListsDownKeySoundsSeventyFourHertzForTwentyFourUnits) {
  if (!sdl_has_audio_driver("disk")) GTEST_SKIP() << "this SDL build has no disk audio driver to record with";
  TempFolder folder;
  const auto recording = folder.path() / "tones.raw";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv file("SDL_DISKAUDIOFILE", recording.string());
  // The driver sleeps this many milliseconds between buffers; fixed, so an
  // inherited 0 cannot turn the recording into a spin that fills the disk.
  ScopedEnv delay("SDL_DISKAUDIODELAY", "10");

  auto player = SdlTonePlayer::open_device();
  ASSERT_NE(player, nullptr) << "the disk driver did not open: " << SDL_GetError();
  const int rate = player->sample_rate();
  const int channels = player->channels();

  testing::SoundingHost host(*player);
  host.type("x<down>");
  testing::run_guide(host);
  ASSERT_TRUE(host.script_exhausted());
  ASSERT_EQ(host.tones().size(), 1u);
  EXPECT_EQ(host.tones()[0].frequency, 74);

  // The driver takes samples in real time: let the tone and a stretch of
  // silence after it reach the file before the device is closed.
  const std::size_t silence = 4 * static_cast<std::size_t>(SdlTonePlayer::kWantedBufferSamples);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!holds_ended_tone(read_channel(recording, channels), silence) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  player.reset();

  std::vector<float> samples = read_channel(recording, channels);
  auto tone = testing::measure_tone(samples, rate);
  ASSERT_GT(tone.nonzero, 0u) << "nothing sounded in " << samples.size() << " recorded samples";
  // 24 units of 2048 / 1,193,182 s, about 41.2 ms.
  const double expected_length = 24 * 2048.0 / 1'193'182.0 * rate;
  EXPECT_NEAR(static_cast<double>(tone.span), expected_length, 1.0);
  EXPECT_EQ(tone.nonzero, tone.span) << "the tone has gaps";
  EXPECT_NEAR(tone.frequency_hz, 74, 1.0);
  EXPECT_GT(samples.size(), tone.first + tone.span) << "the recording ends inside the tone";
}

}  // namespace
}  // namespace kpg
