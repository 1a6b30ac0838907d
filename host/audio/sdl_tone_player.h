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
// turn), and closing one waits for SDL's audio thread to end, so both are
// done on the player's sound thread, started with the first audible tone
// and living as long as the player: the tones wait in the stream meanwhile,
// and the program's frames and waits never wait for the device. Whether
// the device is closed, opening, open or closing is a state of its own,
// never guessed from how the last attempt went. A system that refuses the
// sound thread costs the sound and nothing else. At the end a thread still
// caught in a driver is not waited for past a fraction of a second: it is
// let go, and the state it works on lives on with it, so that the end of
// the run never waits for the device.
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
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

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
  /// After an opening failed, how long (host time from the tone that
  /// asked for it) tones go unheard before one tries again: a machine
  /// without a device would otherwise have SDL probe its drivers, on a
  /// thread beside the frames, at every tone of a list scrolled through,
  /// while a device plugged in or freed is still found within seconds.
  static constexpr Micros kRetryTime{5'000'000};
  /// How long the player's end waits for the sound thread to close the
  /// device: a closing takes about a buffer.
  static constexpr Micros kLetGoTime{250'000};

  /// A player whose device is not open yet. `note` (may be empty) is
  /// given a line for the host's debug log when the sound goes (no device,
  /// no thread for it), on the thread that calls start() and idle().
  static std::unique_ptr<SdlTonePlayer> create(std::function<void(std::string_view)> note = {});
  /// A player whose device is open (waited for, on the calling thread);
  /// null when it cannot be opened. Writes nothing to the terminal.
  static std::unique_ptr<SdlTonePlayer> open_device();
  /// Closes the device and, with the last user, the audio subsystem, on
  /// the sound thread, waiting for it at most kLetGoTime: a device whose
  /// opening or closing hangs (a driver writing into a pipe nobody reads)
  /// is left to it, the thread let go with what it needs, never joined.
  ~SdlTonePlayer() override;
  SdlTonePlayer(const SdlTonePlayer&) = delete;
  SdlTonePlayer& operator=(const SdlTonePlayer&) = delete;

  /// Has the sound thread open the device if it is closed (or closing),
  /// unless nothing would be heard (0 Hz or no length). When it cannot be
  /// opened the tone is not heard, without an error, and the first tone
  /// kRetryTime or more after it tries again (those between are not
  /// heard); without a sound thread no tone is heard.
  void start(int frequency_hz, Micros length, Micros now) override;
  void stop() override;
  /// Has the sound thread close the device once `now` is kIdleTime past
  /// the host time by which the device has taken everything placed (after
  /// a stop: past the first call after it); until then, returns the time
  /// of the closing. While the device is opening or closing, asks to be
  /// called again shortly. Never waits for the device.
  std::optional<Micros> idle(Micros now) override;
  /// Waits until an opening or closing under way has finished.
  void settle() override;
  bool has_device() const override;

  /// Whether the device is open now: once an opening has finished, until
  /// a closing has.
  bool device_open() const;
  /// Whether the player's sound thread runs (from the first opening or
  /// closing it was asked for on).
  bool has_sound_thread() const;
  /// Channels per frame of the open device (every channel carries the same
  /// tone). Samples are 32-bit floats in the machine's byte order at
  /// kSampleRate.
  int channels() const;
  int sample_rate() const { return kSampleRate; }

 private:
  /// What the sound thread and SDL's audio thread work on: shared with the
  /// sound thread, so that a thread left hanging in a driver keeps it.
  class Device;

  SdlTonePlayer();

  std::shared_ptr<Device> device_;
};

}  // namespace kpg
