// The tone player on an SDL2 audio device.
//
// SDL's audio thread pulls samples from one SquareWave through a callback;
// start and stop change the wave under the device lock, so the callback
// never sees half a change and never allocates. The device is opened for
// 32-bit float samples (SDL converts if the hardware wants otherwise) with
// small buffers, so a tone starts within about a buffer (11 ms at 48 kHz).
// The driver is SDL's choice, or the one SDL_AUDIODRIVER names.
//
// An open device keeps SDL's audio thread waking for every buffer even when
// nothing sounds, and some drivers keep a device-watching thread for as long
// as the audio subsystem is initialised (ALSA's wakes every 100 ms). A guide
// waiting for a key must cost no CPU, so once the last tone has been over
// for kIdleTime the player closes the device and quits the subsystem, and
// the next tone opens both again. The closing is decided in idle(), which
// the host calls before it waits, never in the callback and never by a
// timer of our own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "host/audio/square_wave.h"
#include "host/audio/tone_player.h"

namespace kpg {

class SdlTonePlayer : public TonePlayer {
 public:
  /// Sample rate asked for; the device may give another.
  static constexpr int kWantedRate = 48'000;
  /// Samples per callback asked for.
  static constexpr int kWantedBufferSamples = 512;
  /// How long the device stays open after the last tone has ended: longer
  /// than the pause between keys of someone moving through a list, so
  /// that a run of keys opens it once.
  static constexpr Micros kIdleTime{1'000'000};

  /// Opens the audio subsystem and a playback device, writing nothing to
  /// the terminal; null when either fails. The device stays open until
  /// idle() lets it go.
  static std::unique_ptr<SdlTonePlayer> open_device();
  /// Closes the device and, with the last user, the audio subsystem.
  ~SdlTonePlayer() override;
  SdlTonePlayer(const SdlTonePlayer&) = delete;
  SdlTonePlayer& operator=(const SdlTonePlayer&) = delete;

  /// Opens the device again first if idle() closed it, as quietly as the
  /// first time, unless nothing would be heard (0 Hz or no length). When
  /// it cannot be opened the tone is not heard, without an error, and the
  /// next tone tries again.
  void start(int frequency_hz, Micros length) override;
  void stop() override;
  /// Closes the device once `now` is kIdleTime past the end of the last
  /// tone. That end is reckoned at the first call after a start or stop,
  /// from the samples the device has still to play; until the closing,
  /// returns the time of it.
  std::optional<Micros> idle(Micros now) override;
  bool has_device() const override { return true; }

  /// Whether the device is open now: from open_device() until idle() closes
  /// it, and again from the next tone.
  bool device_open() const { return device_ != 0; }
  /// What the device was opened with: samples per second, and channels per
  /// frame (every channel carries the same tone). Samples are 32-bit floats
  /// in the machine's byte order. A device opened again may differ; these
  /// follow it.
  int sample_rate() const { return sample_rate_; }
  int channels() const { return channels_; }

 private:
  SdlTonePlayer() = default;
  /// Initialises the audio subsystem and opens and starts the device; on
  /// failure undoes both and returns false. Writes nothing to the terminal.
  bool open_now();
  /// Closes the device and quits the audio subsystem.
  void close_now();
  static void fill_callback(void* player, std::uint8_t* stream, int bytes);

  std::uint32_t device_ = 0;  ///< an SDL_AudioDeviceID; 0 while closed
  int sample_rate_ = kWantedRate;
  int channels_ = 1;
  SquareWave wave_{kWantedRate};  ///< touched only under the device lock or by the callback
  /// Host time at which the wave runs out, as reckoned by idle(); unset
  /// since the last start or stop.
  std::optional<Micros> quiet_from_;
};

}  // namespace kpg
