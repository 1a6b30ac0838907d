// What the sound tests share: a throw-away folder, environment settings
// that are put back, a headless host that also sounds its tones on a real
// player, the guide run on a small park file, the reading of what SDL's
// disk driver recorded, and the measuring of a tone in a stretch of
// samples.
#pragma once

#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app/guide.h"
#include "host/audio/tone_player.h"
#include "host/headless/headless_host.h"
#include "tests/support/temp_folder.h"

namespace kpg::testing {

/// Sets an environment variable (nullopt: removes it) and puts the old
/// value back when it goes, so one test's driver choice cannot leak into
/// the next.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) ::setenv(name_, value->c_str(), 1);
    else ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

/// Whether this SDL build has the audio driver `name` ("disk", "alsa").
inline bool sdl_has_audio_driver(std::string_view name) {
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
    if (name == SDL_GetAudioDriver(i)) return true;
  return false;
}

/// The headless host, with every tone also handed to a real player.
class SoundingHost : public HeadlessHost {
 public:
  explicit SoundingHost(TonePlayer& player) : player_(player) {}
  void start_tone(int frequency_hz, Micros length, Micros begins) override {
    HeadlessHost::start_tone(frequency_hz, length, begins);
    player_.start(frequency_hz, length, begins);
  }
  void stop_tone() override {
    HeadlessHost::stop_tone();
    player_.stop();
  }

 private:
  TonePlayer& player_;
};

/// Two parks: place 2 of the list, Beta Park, has the tone 2 x 37 = 74 Hz.
inline constexpr std::string_view kTwoParks =
    "Alpha Park\r\n1,3\r\n10,10\r\nBeta Park\r\n2,0\r\n20,20\r\n{{END}}\r\n";

/// Runs the whole guide on `host` with kTwoParks as its park file until the
/// host's key script runs out.
inline ProgramEnd run_guide(Host& host) {
  TempFolder data;
  data.write(kParkFile, kTwoParks);
  Console console(host, data.path());
  return run_program(console);
}

/// Channel 0 of a disk-driver recording: raw 32-bit floats, `channels` per
/// frame. A frame the driver is still writing is left out.
inline std::vector<float> read_channel(const std::filesystem::path& file, int channels) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t frame = sizeof(float) * static_cast<std::size_t>(channels);
  std::vector<float> samples(bytes.size() / frame);
  for (std::size_t i = 0; i < samples.size(); ++i) std::memcpy(&samples[i], bytes.data() + i * frame, sizeof(float));
  return samples;
}

/// Whether the recording holds a tone followed by at least `silence` samples
/// of nothing: the tone has ended on its own, not at the closing.
inline bool holds_ended_tone(const std::vector<float>& samples, std::size_t silence) {
  auto last = std::find_if(samples.rbegin(), samples.rend(), [](float s) { return s != 0; });
  return last != samples.rend() && static_cast<std::size_t>(last - samples.rbegin()) >= silence;
}

/// Waits until the disk driver's recording in `file` holds an ended tone
/// and `silence` samples after it (the driver takes samples in real time),
/// giving up after 10 s; the caller measures what the file then holds.
inline void wait_for_ended_tone(const std::filesystem::path& file, int channels, std::size_t silence) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!holds_ended_tone(read_channel(file, channels), silence) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

/// One tone found in a stretch of samples.
struct MeasuredTone {
  std::size_t first = 0;    ///< index of the first sample that is not 0
  std::size_t span = 0;     ///< samples from the first non-zero one to the last, both included
  std::size_t nonzero = 0;  ///< samples that are not 0; equals span when nothing interrupts the tone
  /// From the sign changes: (changes - 1) half periods between the first
  /// change and the last. 0 with fewer than two changes.
  double frequency_hz = 0;
};

inline MeasuredTone measure_tone(std::span<const float> samples, int sample_rate) {
  MeasuredTone tone;
  std::optional<std::size_t> first, last;
  std::vector<std::size_t> changes;
  float previous = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    float sample = samples[i];
    if (sample == 0) continue;
    ++tone.nonzero;
    if (!first) first = i;
    if (previous != 0 && (sample > 0) != (previous > 0)) changes.push_back(i);
    previous = sample;
    last = i;
  }
  if (!first) return tone;
  tone.first = *first;
  tone.span = *last - *first + 1;
  if (changes.size() >= 2) {
    double half_periods = static_cast<double>(changes.size() - 1);
    double seconds = static_cast<double>(changes.back() - changes.front()) / sample_rate;
    tone.frequency_hz = half_periods / 2 / seconds;
  }
  return tone;
}

}  // namespace kpg::testing
