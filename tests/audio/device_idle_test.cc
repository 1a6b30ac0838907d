// The player lets the sound device go while nothing sounds, so that a guide
// waiting for a key keeps no audio thread awake, and the next tone opens it
// again. The tests pass host times of their own to idle(); SDL's dummy
// driver runs a real audio thread, whose presence /proc shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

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
    ASSERT_FALSE(player_->device_open());
  }

  ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
  int threads_without_device_ = 0;
  std::unique_ptr<SdlTonePlayer> player_;
};

// Whatever sounded last, the closing comes kIdleTime after its end, which
// idle() reckons from what the device has still to play: the length of
// what was started last, less what the audio thread has taken since. The
// dummy driver takes a buffer at once and then one about every buffer's
// time, so in `elapsed` it takes less than two buffers plus twice `elapsed`
// however busy the machine is (a slow machine only widens the bounds).
TEST_F(DeviceIdleTest, ClosesTheIdleTimeAfterTheLastToneHasEnded) {
  struct Case {
    const char* what;
    std::function<void(SdlTonePlayer&)> sound;
    Micros length;  ///< of what was started last; 0: nothing sounds
  };
  const Case cases[] = {
      {"nothing since the opening", [](SdlTonePlayer&) {}, Micros(0)},
      {"the Down key's tone", [](SdlTonePlayer& p) { p.start(74, kDownKeyTone); }, kDownKeyTone},
      {"a ten-second tone", [](SdlTonePlayer& p) { p.start(400, Micros(10'000'000)); }, Micros(10'000'000)},
      {"a rest", [](SdlTonePlayer& p) { p.start(0, Micros(500'000)); }, Micros(500'000)},
      {"a long tone cut short by a short one",
       [](SdlTonePlayer& p) {
         p.start(400, Micros(10'000'000));
         p.start(74, kDownKeyTone);
       },
       kDownKeyTone},
      {"a long tone stopped",
       [](SdlTonePlayer& p) {
         p.start(400, Micros(10'000'000));
         p.stop();
       },
       Micros(0)},
  };
  const Micros now(7'000'000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!player_) open();
    ASSERT_TRUE(player_->device_open());
    const auto sounded = std::chrono::steady_clock::now();
    c.sound(*player_);
    std::optional<Micros> close_at = player_->idle(now);
    const auto elapsed = std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now() - sounded);
    ASSERT_TRUE(close_at.has_value());

    const int rate = player_->sample_rate();
    const Micros two_buffers(2 * SdlTonePlayer::kWantedBufferSamples * 1'000'000LL / rate);
    const Micros one_sample(1'000'000 / rate + 1);  // the wave's samples are reckoned up to the microsecond
    EXPECT_GE(*close_at, now + kIdle + std::max(Micros(0), c.length - two_buffers - 2 * elapsed));
    EXPECT_LE(*close_at, now + kIdle + c.length + one_sample);

    EXPECT_EQ(player_->idle(*close_at - Micros(1)), close_at);
    EXPECT_TRUE(player_->device_open());
    EXPECT_GT(thread_count(), threads_without_device_) << "no audio thread while the device is open";

    EXPECT_EQ(player_->idle(*close_at), std::nullopt);
    EXPECT_FALSE(player_->device_open());
    EXPECT_EQ(thread_count(), threads_without_device_) << "a thread is left after the closing";
    // The subsystem goes too: some drivers keep a thread of their own there.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(player_->idle(*close_at + Micros(60'000'000)), std::nullopt);
    player_.reset();
  }
}

// Each start or stop before the closing puts it off: the end of what sounds
// is reckoned again at the next idle().
TEST_F(DeviceIdleTest, AToneOrStopBeforeTheClosingPutsItOff) {
  player_->start(74, kDownKeyTone);
  std::optional<Micros> first = player_->idle(Micros(0));
  ASSERT_TRUE(first.has_value());

  const Micros later = *first - Micros(1'000);
  player_->start(400, Micros(113'284));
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
  EXPECT_FALSE(player_->device_open());
}

// With the device closed, only something that would be heard opens it.
TEST_F(DeviceIdleTest, OnlyAnAudibleToneOpensTheDeviceAgain) {
  struct Case {
    const char* what;
    std::function<void(SdlTonePlayer&)> call;
    bool opens;
  };
  const Case cases[] = {
      {"the Down key's tone", [](SdlTonePlayer& p) { p.start(74, kDownKeyTone); }, true},
      {"the beep", [](SdlTonePlayer& p) { p.start(400, Micros(113'284)); }, true},
      {"a rest", [](SdlTonePlayer& p) { p.start(0, Micros(500'000)); }, false},
      {"a tone of no length", [](SdlTonePlayer& p) { p.start(400, Micros(0)); }, false},
      {"a stop", [](SdlTonePlayer& p) { p.stop(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (player_->device_open()) close_by_idling();
    const int rate = player_->sample_rate();
    c.call(*player_);
    EXPECT_EQ(player_->device_open(), c.opens);
    EXPECT_EQ(player_->sample_rate(), rate);
    EXPECT_TRUE(player_->has_device());
  }
}

// A device that cannot be opened again leaves the tones unheard, without an
// error and without a word on the terminal; a later tone finds it again.
TEST_F(DeviceIdleTest, AFailedReopeningIsSilentAndTheNextToneTriesAgain) {
  close_by_idling();
  {
    ScopedEnv broken("SDL_AUDIODRIVER", "no-such-driver");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    player_->start(74, kDownKeyTone);
    const bool opened = player_->device_open();
    const std::optional<Micros> again = player_->idle(Micros(0));
    player_->stop();
    player_->start(400, Micros(113'284));
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_EQ(again, std::nullopt);
    EXPECT_FALSE(player_->device_open());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the failed opening left the subsystem initialised";
    EXPECT_EQ(thread_count(), threads_without_device_);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
  }
  player_->start(74, kDownKeyTone);
  EXPECT_TRUE(player_->device_open());
}

}  // namespace
}  // namespace kpg
