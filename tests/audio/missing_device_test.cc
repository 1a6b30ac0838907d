// Without a usable sound device the guide must run exactly as with one,
// and the terminal it owns must not get a word from the sound libraries.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/audio/sdl_tone_player.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/writable_home.h"

namespace kpg {
namespace {

using testing::ScopedEnv;
using testing::sdl_has_audio_driver;

struct DriverCase {
  const char* driver;  ///< null: SDL's own choice
  /// Whether a device opens; nullopt where that depends on the machine.
  std::optional<bool> has_device;
  /// Whether the sound server's client may be tried, which keeps its
  /// settings under HOME and says so on standard error where it cannot.
  bool reaches_server;
};

// "dummy" opens a device that throws its samples away; a name SDL does not
// know fails the audio subsystem; ALSA on a machine without a sound card
// fails to open and, left alone, prints its configuration errors; SDL's
// own choice tries every driver in turn.
const DriverCase kDrivers[] = {
    {"dummy", true, false},
    {"no-such-driver", false, false},
    {"alsa", std::nullopt, true},  // ALSA's default device may be the server's
    {nullptr, std::nullopt, true},
};

TEST(MissingDeviceTest, OpenGivesAWorkingPlayerAndPrintsNothing) {
  for (const DriverCase& c : kDrivers) {
    SCOPED_TRACE(c.driver ? c.driver : "SDL's choice");
    if (c.driver && c.has_device != false && !sdl_has_audio_driver(c.driver)) continue;  // not in this SDL build
    // The cases before need no home; the ones from here on all do.
    if (c.reaches_server) KPG_SKIP_WITHOUT_WRITABLE_HOME("the sound server's client");
    ScopedEnv driver("SDL_AUDIODRIVER", c.driver ? std::optional<std::string>(c.driver) : std::nullopt);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    std::optional<bool> has_device;
    {
      auto player = SdlTonePlayer::create();
      if (player) {
        player->start(400, Micros(113'284), Micros(0));
        player->start(74, Micros(41'193), Micros(113'284));
        player->settle();
        has_device = player->has_device();
        player->stop();
        player->start(0, Micros(41'193), Micros(200'000));
      }
    }
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(has_device.has_value()) << "open() gave no player";
    if (c.has_device) {
      EXPECT_EQ(*has_device, *c.has_device);
    }
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
  }
}

// The console times every tone on the host clock: a player with or without
// a device changes nothing in what the program does or when.
TEST(MissingDeviceTest, TheGuideKeepsItsTimingWithoutADevice) {
  const char* script = "x<down>a<right>";
  HeadlessHost plain;
  plain.type(script);
  testing::run_guide(plain);
  ASSERT_TRUE(plain.script_exhausted());
  ASSERT_EQ(plain.tones().size(), 4u);  // Down, the beep and the tone for "a", Right

  for (const char* name : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(name);
    ScopedEnv driver("SDL_AUDIODRIVER", name);
    auto player = SdlTonePlayer::create();
    testing::SoundingHost host(*player);
    host.type(script);
    testing::run_guide(host);
    EXPECT_TRUE(host.script_exhausted());
    ASSERT_EQ(host.tones().size(), plain.tones().size());
    for (std::size_t i = 0; i < plain.tones().size(); ++i) {
      EXPECT_EQ(host.tones()[i].frequency, plain.tones()[i].frequency) << "tone " << i;
      EXPECT_EQ(host.tones()[i].start, plain.tones()[i].start) << "tone " << i;
      EXPECT_EQ(host.tones()[i].length, plain.tones()[i].length) << "tone " << i;
    }
    EXPECT_EQ(host.key_times(), plain.key_times());
  }
}

}  // namespace
}  // namespace kpg
