// The guide's tone as it leaves the program: SDL's disk driver writes the
// device's samples to a file in real time, and the file is measured.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "host/audio/sdl_tone_player.h"
#include "tests/audio/audio_test_support.h"

namespace kpg {
namespace {

using testing::ScopedEnv;
using testing::sdl_has_audio_driver;
using testing::TempFolder;

/// Silence after the tone that the recording must hold before the device
/// is closed: the tone has ended on its own, not at the closing.
constexpr std::size_t kSilenceAfter = 4 * static_cast<std::size_t>(SdlTonePlayer::kWantedBufferSamples);

/// Runs the guide to the list and presses Down there, whose tone is 74 Hz
/// for 24 units; waits until `recording` holds the tone and the silence
/// after it.
void sound_down_key(SdlTonePlayer& player, const std::filesystem::path& recording) {
  testing::SoundingHost host(player);
  host.type("x<down>");
  testing::run_guide(host);
  ASSERT_TRUE(host.script_exhausted());
  ASSERT_EQ(host.tones().size(), 1u);
  EXPECT_EQ(host.tones()[0].frequency, 74);
  testing::wait_for_ended_tone(recording, player.channels(), kSilenceAfter);
}

void expect_down_key_tone(const std::vector<float>& samples, int rate) {
  auto tone = testing::measure_tone(samples, rate);
  ASSERT_GT(tone.nonzero, 0u) << "nothing sounded in " << samples.size() << " recorded samples";
  // 24 units of 2048 / 1,193,182 s, about 41.2 ms.
  const double expected_length = 24 * 2048.0 / 1'193'182.0 * rate;
  EXPECT_NEAR(static_cast<double>(tone.span), expected_length, 1.0);
  EXPECT_EQ(tone.nonzero, tone.span) << "the tone has gaps";
  EXPECT_NEAR(tone.frequency_hz, 74, 1.0);
  EXPECT_GT(samples.size(), tone.first + tone.span) << "the recording ends inside the tone";
}

/// The disk driver on a fixed delay: it sleeps this many milliseconds
/// between buffers, so an inherited 0 cannot turn the recording into a spin
/// that fills the disk.
struct DiskDriver {
  ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
  ScopedEnv delay{"SDL_DISKAUDIODELAY", "10"};
};

TEST(ToneRecordingTest, TheListsDownKeySoundsSeventyFourHertzForTwentyFourUnits) {
  if (!sdl_has_audio_driver("disk")) GTEST_SKIP() << "this SDL build has no disk audio driver to record with";
  TempFolder folder;
  const auto recording = folder.path() / "tones.raw";
  DiskDriver disk;
  ScopedEnv file("SDL_DISKAUDIOFILE", recording.string());

  auto player = SdlTonePlayer::open_device();
  ASSERT_NE(player, nullptr) << "the disk driver did not open: " << SDL_GetError();
  const int rate = player->sample_rate();
  const int channels = player->channels();
  sound_down_key(*player, recording);
  player.reset();
  expect_down_key_tone(testing::read_channel(recording, channels), rate);
}

// The device let go while the guide waited is opened again by the next
// tone, which must sound as before and, like the first opening, keep the
// driver's words off the terminal (the disk driver announces itself on
// standard error at every opening).
TEST(ToneRecordingTest, TheDeviceOpenedAgainSoundsTheSameToneAndPrintsNothing) {
  if (!sdl_has_audio_driver("disk")) GTEST_SKIP() << "this SDL build has no disk audio driver to record with";
  TempFolder folder;
  DiskDriver disk;
  ScopedEnv first_file("SDL_DISKAUDIOFILE", (folder.path() / "first.raw").string());
  auto player = SdlTonePlayer::open_device();
  ASSERT_NE(player, nullptr) << "the disk driver did not open: " << SDL_GetError();
  std::optional<Micros> close_at = player->idle(Micros(0));
  ASSERT_TRUE(close_at.has_value());
  player->idle(*close_at);
  player->settle();
  ASSERT_FALSE(player->device_open());

  // A file of its own, so that only what the second opening recorded counts.
  const auto recording = folder.path() / "again.raw";
  ScopedEnv file("SDL_DISKAUDIOFILE", recording.string());
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  sound_down_key(*player, recording);
  const bool reopened = player->device_open();
  const int rate = player->sample_rate();
  const int channels = player->channels();
  player.reset();
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(reopened);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  expect_down_key_tone(testing::read_channel(recording, channels), rate);
}

}  // namespace
}  // namespace kpg
