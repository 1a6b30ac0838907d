// The tone player on an SDL2 audio device.
//
// SDL's audio thread pulls samples from one SquareWave through a callback;
// start and stop change the wave under the device lock, so the callback
// never sees half a change and never allocates. The device is opened for
// 32-bit float samples (SDL converts if the hardware wants otherwise) with
// small buffers, so a tone starts within about a buffer (11 ms at 48 kHz).
// The driver is SDL's choice, or the one SDL_AUDIODRIVER names.
#pragma once

#include <cstdint>
#include <memory>

#include "host/audio/square_wave.h"
#include "host/audio/tone_player.h"

namespace kpg {

class SdlTonePlayer : public TonePlayer {
 public:
  /// Sample rate asked for; the device may give another.
  static constexpr int kWantedRate = 48'000;
  /// Samples per callback asked for.
  static constexpr int kWantedBufferSamples = 512;

  /// Opens the audio subsystem and a playback device, writing nothing to
  /// the terminal; null when either fails.
  static std::unique_ptr<SdlTonePlayer> open_device();
  /// Closes the device and, with the last user, the audio subsystem.
  ~SdlTonePlayer() override;
  SdlTonePlayer(const SdlTonePlayer&) = delete;
  SdlTonePlayer& operator=(const SdlTonePlayer&) = delete;

  void start(int frequency_hz, Micros length) override;
  void stop() override;
  bool has_device() const override { return true; }

  /// What the device was opened with: samples per second, and channels per
  /// frame (every channel carries the same tone). Samples are 32-bit floats
  /// in the machine's byte order.
  int sample_rate() const { return sample_rate_; }
  int channels() const { return channels_; }

 private:
  SdlTonePlayer() = default;
  static void fill_callback(void* player, std::uint8_t* stream, int bytes);

  std::uint32_t device_ = 0;  ///< an SDL_AudioDeviceID; 0 until opened
  int sample_rate_ = kWantedRate;
  int channels_ = 1;
  SquareWave wave_{kWantedRate};  ///< touched only under the device lock or by the callback
};

}  // namespace kpg
