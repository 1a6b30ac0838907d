// The tone player on an SDL2 audio device.
//
// SDL's audio thread pulls samples from one ToneStream through a callback;
// start and stop change the stream under the player's lock, so the callback
// never sees half a change and never allocates. The device is opened for
// 32-bit float samples at 48 kHz (SDL converts if the hardware wants
// otherwise) with small buffers. The driver is SDL's choice, or the one
// SDL_AUDIODRIVER names.
//
// Opening a device can take a tenth of a second (SDL tries its drivers in
// turn), so it is done on a thread of its own when the first audible tone
// is started: the tones wait in the stream meanwhile, and the program's
// frames never wait for the device.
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

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "host/audio/tone_stream.h"
#include "host/audio/tone_player.h"

namespace kpg {

class SdlTonePlayer : public TonePlayer {
 public:
  /// The stream's sample rate; SDL converts to the device's.
  static constexpr int kSampleRate = 48'000;
  /// Samples per callback asked for.
  static constexpr int kWantedBufferSamples = 512;
  /// How far ahead of what the device has taken the first tone after a
  /// silence is placed: four buffers, so that a device taking samples a
  /// little faster than the host clock runs, a buffer at a time, never
  /// reaches the end of a tone before the next one is placed after it.
  static constexpr std::int64_t kLeadSamples = 4 * kWantedBufferSamples;
  /// How long the device stays open after the last tone has ended: longer
  /// than the pause between keys of someone moving through a list, so
  /// that a run of keys opens it once.
  static constexpr Micros kIdleTime{1'000'000};

  /// A player whose device is not open yet.
  static std::unique_ptr<SdlTonePlayer> create();
  /// A player whose device is open (waited for); null when it cannot be
  /// opened. Writes nothing to the terminal.
  static std::unique_ptr<SdlTonePlayer> open_device();
  /// Closes the device and, with the last user, the audio subsystem.
  ~SdlTonePlayer() override;
  SdlTonePlayer(const SdlTonePlayer&) = delete;
  SdlTonePlayer& operator=(const SdlTonePlayer&) = delete;

  /// Begins opening the device if it is closed, unless nothing would be
  /// heard (0 Hz or no length). When it cannot be opened the tone is not
  /// heard, without an error, and the next tone tries again.
  void start(int frequency_hz, Micros length, Micros now) override;
  void stop() override;
  /// Closes the device once `now` is kIdleTime past the host time by which
  /// the device has taken everything placed (after a stop: past the first
  /// call after it); until the closing, returns the time of it. While an
  /// opening is under way, asks to be called again shortly.
  std::optional<Micros> idle(Micros now) override;
  void settle() override;
  bool has_device() const override { return has_device_; }

  /// Whether the device is open now: once an opening has finished, until
  /// idle() closes it.
  bool device_open() const { return device_ != 0; }
  /// Channels per frame of the open device (every channel carries the same
  /// tone). Samples are 32-bit floats in the machine's byte order at
  /// kSampleRate.
  int channels() const { return channels_; }
  int sample_rate() const { return kSampleRate; }

 private:
  SdlTonePlayer() = default;
  /// Initialises the audio subsystem and opens and starts the device; on
  /// failure undoes both and returns false. Writes nothing to the terminal.
  bool open_now();
  /// Closes the device and quits the audio subsystem.
  void close_now();
  static void fill_callback(void* player, std::uint8_t* stream, int bytes);

  std::atomic<std::uint32_t> device_{0};  ///< an SDL_AudioDeviceID; 0 while closed
  std::atomic<int> channels_{1};
  std::atomic<bool> has_device_{true};
  std::thread opener_;  ///< joinable from a start that opened until settle() or idle()
  std::mutex lock_;     ///< guards stream_ between the program and the callback
  ToneStream stream_{kSampleRate, kLeadSamples};
  /// Host time from which the player counts the idle time after a stop;
  /// reckoned at the first idle() after it.
  std::optional<Micros> stopped_at_;
  bool stopped_ = false;
};

}  // namespace kpg
