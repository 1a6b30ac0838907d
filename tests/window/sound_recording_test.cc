// The tones as they leave the real program in a window: SDL's disk driver
// writes the device's samples into a pipe that the test drains (a pipe, so
// that the device opened again after a silence appends where a file would
// be truncated). Twenty keys that the list does not handle each give the
// beep and the place's tone; they must join with no gap and no half period
// cut short, and the pair after a silence long enough for the device to be
// let go (the recording stops growing) and opened again must be whole.
// Needs Xvfb and xdotool.
#include <gtest/gtest.h>

#include <cmath>

#include "console/console.h"
#include "host/audio/sdl_tone_player.h"
#include "host/audio/square_wave.h"
#include "host/window/window_host.h"
#include "tests/support/pipe_recorder.h"
#include "tests/window/xvfb_display.h"

namespace kpg {
namespace {

using testing::Child;
using testing::PipeRecorder;
using testing::eventually;
using testing::XvfbDisplay;
namespace fs = std::filesystem;

/// The stretches of samples that are not 0, each as the lengths of its
/// runs of one sign (its half periods).
std::vector<std::vector<std::int64_t>> sounds_in(const std::vector<float>& samples) {
  std::vector<std::vector<std::int64_t>> sounds;
  float previous = 0;
  for (float sample : samples) {
    if (sample != 0) {
      if (previous == 0) sounds.emplace_back();
      if (previous == 0 || (sample > 0) != (previous > 0)) sounds.back().push_back(0);
      ++sounds.back().back();
    }
    previous = sample;
  }
  return sounds;
}

TEST(SoundRecordingTest, EachBeepJoinsItsPlaceToneAndTheFirstAfterASilenceIsWhole) {
  const auto xdotool = testing::find_program("xdotool");
  if (!testing::find_program("Xvfb") || !xdotool) GTEST_SKIP() << "needs Xvfb and xdotool";
  XvfbDisplay x;
  ASSERT_TRUE(x.started()) << x.log("xvfb.log");
  PipeRecorder recorder(x.folder() / "tones.pipe");
  ASSERT_TRUE(recorder.ready());
  auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), xdotool->string());
    return testing::output_of(arguments, x.display());
  };

  const fs::path binary = fs::path(KPG_BINARY_DIR) / "parkguide";
  Child program({binary.string(), "--window", (fs::path(KPG_SOURCE_DIR) / "data").string()},
                {{"DISPLAY", x.display()},
                 {"WAYLAND_DISPLAY", ""},
                 {"SDL_VIDEODRIVER", "x11"},
                 {"SDL_AUDIODRIVER", "disk"},
                 {"SDL_DISKAUDIOFILE", (x.folder() / "tones.pipe").string()},
                 {"ASAN_OPTIONS", "detect_leaks=0"}},
                x.folder() / "parkguide.log");
  std::string window;
  ASSERT_TRUE(eventually(
      [&] {
        auto found = run({"search", "--name", std::string(kWindowTitle) + "$"});
        if (found && !found->empty()) window = found->substr(0, found->find('\n'));
        return !window.empty();
      },
      std::chrono::seconds(30)))
      << x.log("parkguide.log") << x.log("xvfb.log");
  ASSERT_TRUE(run({"windowfocus", "--sync", window}));
  // Any key leaves the title; the list, once it shows its light blue
  // pointer, waits for keys without a sound.
  ASSERT_TRUE(run({"key", "space"}));
  ASSERT_TRUE(eventually(
      [&] {
        auto dump = x.screen();
        if (!dump) return false;
        for (int y = 0; y < dump->height(); ++y)
          for (int x_at = 0; x_at < dump->width(); ++x_at)
            if (dump->rgb(x_at, y) == 0x5555FF) return true;
        return false;
      },
      std::chrono::seconds(60)))
      << "the list never appeared\n" << x.log("parkguide.log");

  const std::size_t keys = 20;
  std::vector<std::string> typing{"key", "--delay", "400"};
  for (std::size_t i = 0; i < keys; ++i) typing.push_back("x");
  ASSERT_TRUE(run(typing));
  ASSERT_TRUE(eventually([&] { return sounds_in(recorder.samples<float>()).size() >= keys; }, std::chrono::seconds(30)))
      << sounds_in(recorder.samples<float>()).size() << " sounds\n" << x.log("parkguide.log");
  // A second of silence lets the device go. An open device is written to
  // all the time, silence included (a buffer every few milliseconds), so
  // the recording standing still for half a second is the device closed.
  std::size_t recorded = recorder.size();
  auto last_growth = std::chrono::steady_clock::now();
  ASSERT_TRUE(eventually(
      [&] {
        const std::size_t now_recorded = recorder.size();
        const auto now = std::chrono::steady_clock::now();
        if (now_recorded != recorded) {
          recorded = now_recorded;
          last_growth = now;
        }
        return now - last_growth >= std::chrono::milliseconds(500);
      },
      std::chrono::seconds(10)))
      << "the device was never let go\n" << x.log("parkguide.log");
  ASSERT_TRUE(run({"key", "x"}));
  ASSERT_TRUE(eventually([&] { return sounds_in(recorder.samples<float>()).size() > keys; }, std::chrono::seconds(30)));
  // Until the last sound has ended: a silence after it.
  ASSERT_TRUE(eventually(
      [&] {
        const auto samples = recorder.samples<float>();
        return samples.size() > 4096 && std::all_of(samples.end() - 4096, samples.end(), [](float s) { return s == 0; });
      },
      std::chrono::seconds(30)));

  const int rate = SdlTonePlayer::kSampleRate;
  const std::int64_t beep = length_in_samples(tone_units_to_micros(tone_units(2)), rate);
  const std::int64_t place = length_in_samples(tone_units_to_micros(tone_units(0.75)), rate);
  const double beep_half = rate / 400.0 / 2, place_half = rate / 37.0 / 2;  // the first park: place 1
  const auto sounds = sounds_in(recorder.samples<float>());
  ASSERT_EQ(sounds.size(), keys + 1) << "a beep and its place's tone should sound as one";
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE("key " + std::to_string(i + 1));
    const std::vector<std::int64_t>& halves = sounds[i];
    std::int64_t total = 0;
    for (std::int64_t half : halves) total += half;
    EXPECT_EQ(total, beep + place) << "a beep or a tone cut short, or one begun late";
    // The beep's half periods, the last one whole, then the place's, all
    // whole but the one the tone's end cuts.
    std::size_t at = 0;
    while (at < halves.size() && std::abs(static_cast<double>(halves[at]) - beep_half) <= 1) ++at;
    EXPECT_EQ(at, static_cast<std::size_t>(std::ceil(static_cast<double>(beep) / beep_half)));
    for (std::size_t j = at; j + 1 < halves.size(); ++j)
      EXPECT_NEAR(static_cast<double>(halves[j]), place_half, 1) << "half period " << j;
  }
  const std::optional<int> status = program.stop(SIGTERM);
  ASSERT_TRUE(status);
  EXPECT_EQ(0, WEXITSTATUS(*status)) << x.log("parkguide.log");
}

}  // namespace
}  // namespace kpg
