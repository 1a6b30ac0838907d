// The player lets the sound device go while nothing sounds, so that a guide
// waiting for a key keeps no audio thread awake, and the next tone opens it
// again; both on the player's own sound thread (settle() waits for them).
// The tests pass host times of their own to idle(); SDL's dummy driver runs
// a real audio thread, whose presence /proc shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "host/audio/sdl_tone_player.h"
#include "tests/audio/audio_test_support.h"

namespace kpg {
namespace {

using testing::ScopedEnv;

constexpr Micros kDownKeyTone{41'193};  // 24 units
constexpr Micros kIdle = SdlTonePlayer::kIdleTime;

int thread_count() {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
       it != std::filesystem::directory_iterator(); ++it)
    ++count;
  return count;
}

class DeviceIdleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A thread first, so that a sanitizer's helper thread, started with
    // the first one, is counted here.
    std::thread([] {}).join();
    threads_without_device_ = thread_count();
    open();
  }
  void open() {
    player_ = SdlTonePlayer::open_device();
    ASSERT_NE(player_, nullptr) << "the dummy driver did not open: " << SDL_GetError();
  }
  /// Lets the device go through idle() with nothing sounding.
  void close_by_idling() {
    std::optional<Micros> close_at = player_->idle(Micros(0));
    ASSERT_TRUE(close_at.has_value());
    player_->idle(*close_at);
    player_->settle();
    ASSERT_FALSE(player_->device_open());
  }

  ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
  int threads_without_device_ = 0;
  std::unique_ptr<SdlTonePlayer> player_;
};

// Whatever sounded last, the closing comes kIdleTime after the host time by
// which the device has taken all of it: the end of what was placed, on the
// host clock, and the lead before it. Reckoned from host times alone, so
// the machine's pace cannot move it.
TEST_F(DeviceIdleTest, ClosesTheIdleTimeAfterTheLastToneHasEnded) {
  const Micros now(7'000'000);
  const Micros lead((SdlTonePlayer::kLeadSamples * 1'000'000 + SdlTonePlayer::kSampleRate - 1) /
                    SdlTonePlayer::kSampleRate);
  struct Case {
    const char* what;
    std::function<void(SdlTonePlayer&)> sound;
    Micros sounds;  ///< how long after `now` what was placed ends; 0: nothing sounds
  };
  const Case cases[] = {
      {"nothing since the opening", [](SdlTonePlayer&) {}, Micros(0)},
      {"the Down key's tone", [&](SdlTonePlayer& p) { p.start(74, kDownKeyTone, now); }, kDownKeyTone},
      {"a ten-second tone", [&](SdlTonePlayer& p) { p.start(400, Micros(10'000'000), now); }, Micros(10'000'000)},
      {"a rest", [&](SdlTonePlayer& p) { p.start(0, Micros(500'000), now); }, Micros(500'000)},
      {"a short tone started before a long one ended follows it",
       [&](SdlTonePlayer& p) {
         p.start(400, Micros(10'000'000), now);
         p.start(74, kDownKeyTone, now);
       },
       Micros(10'000'000) + kDownKeyTone},
      {"a long tone stopped",
       [&](SdlTonePlayer& p) {
         p.start(400, Micros(10'000'000), now);
         p.stop();
       },
       Micros(0)},
  };
  const Micros one_sample(1'000'000 / SdlTonePlayer::kSampleRate + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!player_) open();
    ASSERT_TRUE(player_->device_open());
    c.sound(*player_);
    std::optional<Micros> close_at = player_->idle(now);
    ASSERT_TRUE(close_at.has_value());
    const Micros expected = now + kIdle + (c.sounds > Micros(0) ? c.sounds + lead : Micros(0));
    EXPECT_LE(*close_at, expected + one_sample);
    EXPECT_GE(*close_at, expected - 2 * one_sample);

    EXPECT_EQ(player_->idle(*close_at - Micros(1)), close_at);
    EXPECT_TRUE(player_->device_open());
    EXPECT_GT(thread_count(), threads_without_device_) << "no audio thread while the device is open";

    EXPECT_EQ(player_->idle(*close_at), std::nullopt);
    player_->settle();
    EXPECT_FALSE(player_->device_open());
    // The player's own sound thread, which closed the device, stays.
    EXPECT_TRUE(player_->has_sound_thread());
    EXPECT_EQ(thread_count(), threads_without_device_ + 1) << "a thread is left after the closing";
    // The subsystem goes too: some drivers keep a thread of their own there.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(player_->idle(*close_at + Micros(60'000'000)), std::nullopt);
    player_.reset();
  }
}

// Each start or stop before the closing puts it off: the end of what sounds
// is reckoned again at the next idle().
TEST_F(DeviceIdleTest, AToneOrStopBeforeTheClosingPutsItOff) {
  player_->start(74, kDownKeyTone, Micros(0));
  std::optional<Micros> first = player_->idle(Micros(0));
  ASSERT_TRUE(first.has_value());

  const Micros later = *first - Micros(1'000);
  player_->start(400, Micros(113'284), later);
  std::optional<Micros> second = player_->idle(later);
  ASSERT_TRUE(second.has_value());
  EXPECT_GE(*second, later + kIdle);
  EXPECT_EQ(player_->idle(*first), second);
  EXPECT_TRUE(player_->device_open());

  const Micros stopped = *second - Micros(1'000);
  player_->stop();
  EXPECT_EQ(player_->idle(stopped), stopped + kIdle);
  EXPECT_TRUE(player_->device_open());
  EXPECT_EQ(player_->idle(stopped + kIdle), std::nullopt);
  player_->settle();
  EXPECT_FALSE(player_->device_open());
}

// With the device closed, only something that would be heard opens it (on
// a thread of its own: settle() waits for it).
TEST_F(DeviceIdleTest, OnlyAnAudibleToneOpensTheDeviceAgain) {
  struct Case {
    const char* what;
    std::function<void(SdlTonePlayer&)> call;
    bool opens;
  };
  const Case cases[] = {
      {"the Down key's tone", [](SdlTonePlayer& p) { p.start(74, kDownKeyTone, Micros(0)); }, true},
      {"the beep", [](SdlTonePlayer& p) { p.start(400, Micros(113'284), Micros(0)); }, true},
      {"a rest", [](SdlTonePlayer& p) { p.start(0, Micros(500'000), Micros(0)); }, false},
      {"a tone of no length", [](SdlTonePlayer& p) { p.start(400, Micros(0), Micros(0)); }, false},
      {"a stop", [](SdlTonePlayer& p) { p.stop(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (player_->device_open()) close_by_idling();
    c.call(*player_);
    player_->settle();
    EXPECT_EQ(player_->device_open(), c.opens);
    EXPECT_TRUE(player_->has_device());
  }
}

// A device that cannot be opened again leaves the tones unheard, without an
// error and without a word on the terminal; a tone the retry time after a
// failure tries again and finds it, one before it does not try (SDL would
// probe every driver at every key of a list on a machine without sound).
TEST_F(DeviceIdleTest, AFailedReopeningIsSilentAndATonePastTheRetryTimeTriesAgain) {
  close_by_idling();
  {
    ScopedEnv broken("SDL_AUDIODRIVER", "no-such-driver");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    player_->start(74, kDownKeyTone, Micros(0));
    player_->settle();
    const bool opened = player_->device_open();
    const std::optional<Micros> again = player_->idle(Micros(0));
    player_->stop();
    player_->start(400, Micros(113'284), Micros(10'000'000));
    player_->settle();
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_EQ(again, std::nullopt);
    EXPECT_FALSE(player_->device_open());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the failed opening left the subsystem initialised";
    EXPECT_EQ(thread_count(), threads_without_device_ + 1) << "more than the player's sound thread";
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
  }
  // The working driver again, but within the retry time of the last
  // failure (the tone at 10 s): not tried.
  const Micros failed(10'000'000);
  player_->start(74, kDownKeyTone, failed + SdlTonePlayer::kRetryTime - Micros(1'000));
  player_->settle();
  EXPECT_FALSE(player_->device_open()) << "tried again within the retry time";
  EXPECT_EQ(player_->idle(failed + SdlTonePlayer::kRetryTime - Micros(1'000)), std::nullopt);
  player_->start(74, kDownKeyTone, failed + SdlTonePlayer::kRetryTime);
  player_->settle();
  EXPECT_TRUE(player_->device_open());
}

}  // namespace
}  // namespace kpg
