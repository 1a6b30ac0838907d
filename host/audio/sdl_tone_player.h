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
// sound thread costs the sound and nothing else.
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
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

  /// A player whose device is not open yet. `note` (may be empty) is
  /// given a line for the host's debug log when the sound goes (no device,
  /// no thread for it), on the thread that calls start() and idle().
  static std::unique_ptr<SdlTonePlayer> create(std::function<void(std::string_view)> note = {});
  /// A player whose device is open (waited for, on the calling thread);
  /// null when it cannot be opened. Writes nothing to the terminal.
  static std::unique_ptr<SdlTonePlayer> open_device();
  /// Closes the device and, with the last user, the audio subsystem.
  ~SdlTonePlayer() override;
  SdlTonePlayer(const SdlTonePlayer&) = delete;
  SdlTonePlayer& operator=(const SdlTonePlayer&) = delete;

  /// Has the sound thread open the device if it is closed (or closing),
  /// unless nothing would be heard (0 Hz or no length). When it cannot be
  /// opened the tone is not heard, without an error, and the next tone
  /// tries again; without a sound thread no tone is heard.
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
  bool has_device() const override { return has_device_; }

  /// Whether the device is open now: once an opening has finished, until
  /// a closing has.
  bool device_open() const { return device_ != 0; }
  /// Whether the player's sound thread runs (from the first opening or
  /// closing it was asked for on).
  bool has_sound_thread() const;
  /// Channels per frame of the open device (every channel carries the same
  /// tone). Samples are 32-bit floats in the machine's byte order at
  /// kSampleRate.
  int channels() const { return channels_; }
  int sample_rate() const { return kSampleRate; }

 private:
  /// Where the device is; changed by the program (to kOpening, kClosing)
  /// and by the sound thread (to kOpen, kClosed) under tasks_lock_.
  enum class State { kClosed, kOpening, kOpen, kClosing };

  SdlTonePlayer() = default;
  /// Initialises the audio subsystem and opens and starts the device; on
  /// failure undoes both and returns false. Writes nothing to the terminal.
  bool open_now();
  /// Closes the device and quits the audio subsystem.
  void close_now();
  /// Moves to `state` (kOpening or kClosing) for the sound thread to carry
  /// out, starting the thread if it does not run yet; false when it cannot
  /// start. tasks_lock_ held.
  bool hand_over(State state);
  /// The sound thread: opens and closes the device as asked, until quit_.
  void run();
  /// Passes what the sound thread found (a device that would not open) to
  /// the note, on the program's thread. tasks_lock_ not held.
  void pass_on_findings();
  static void fill_callback(void* player, std::uint8_t* stream, int bytes);

  std::atomic<std::uint32_t> device_{0};  ///< an SDL_AudioDeviceID; 0 while closed
  std::atomic<int> channels_{1};
  std::atomic<bool> has_device_{true};
  std::function<void(std::string_view)> note_;

  mutable std::mutex tasks_lock_;  ///< guards the fields below, the program's and the sound thread's
  std::condition_variable tasks_changed_;
  State state_ = State::kClosed;
  bool reopen_ = false;     ///< a tone came while closing: open again after
  bool quit_ = false;       ///< the player goes: the sound thread ends
  bool no_thread_ = false;  ///< the sound thread could not start: silent for good
  bool told_no_device_ = false;  ///< the note has the last failed opening
  std::string finding_;     ///< what the sound thread found, for the note
  std::thread sound_thread_;

  std::mutex lock_;  ///< guards the fields below between the program and the callback
  ToneStream stream_{kSampleRate, kLeadSamples};
  /// Host time from which the player counts the idle time after a stop;
  /// reckoned at the first idle() after it.
  std::optional<Micros> stopped_at_;
  bool stopped_ = false;
};

}  // namespace kpg
