// The samples the Windows tone player hands to the sound device, apart
// from waveOut itself: the device's calls go through WaveOut, so that what
// is written (and what is not, without a device) can be checked sample by
// sample in a native test, and so can when a tone asks for the device. The
// sound thread, its events and the timing of the device's closing stay in
// wave_tone_player.cc.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "host/audio/tone_stream.h"

namespace kpg {

/// The wave output calls the player makes, all on its sound thread. The
/// real one (wave_tone_player.cc) is waveOutOpen and its kin.
class WaveOut {
 public:
  virtual ~WaveOut() = default;
  /// Opens the device for 16-bit mono samples at `sample_rate`: 0, or the
  /// device's error code.
  virtual unsigned open(int sample_rate) = 0;
  /// Makes buffer `index`, `samples` long, known to the open device; the
  /// samples are read from there at every write.
  virtual void prepare(std::size_t index, std::span<const std::int16_t> samples) = 0;
  /// Queues buffer `index` as it now holds.
  virtual void write(std::size_t index) = 0;
  /// Whether the device has finished with buffer `index` (it may be
  /// filled again).
  virtual bool done(std::size_t index) const = 0;
  /// Drops what is queued, forgets the buffers, closes.
  virtual void close() = 0;
};

class WaveFeed {
 public:
  static constexpr int kSampleRate = 48'000;
  /// Four buffers of about 10.7 ms: the device is never more than some
  /// 43 ms ahead of the stream, as the Linux hosts' sound device is.
  static constexpr std::size_t kBufferSamples = 512;
  static constexpr std::size_t kBuffers = 4;
  static constexpr std::int64_t kLeadSamples = kBuffers * kBufferSamples;
  /// After an opening failed, how long (host time from the last tone that
  /// asked for it) tones go unheard before one asks again: a machine
  /// without a device would otherwise have the system look for one at
  /// every tone of a list scrolled through, while a device plugged in or
  /// freed is still found within seconds. The Linux player's, too.
  static constexpr Micros kRetryTime{5'000'000};

  /// `stream` is taken under `lock` (the program places tones meanwhile).
  WaveFeed(WaveOut& out, ToneStream& stream, std::mutex& lock) : out_(out), stream_(stream), lock_(lock) {}

  /// Places a tone that begins at host time `now` (a rest when nothing
  /// would be heard), taking the lock; whether the sound thread is to be
  /// woken to open the device for it. Not within kRetryTime of a tone whose
  /// opening failed: that tone is dropped at once, so that none sounds late
  /// when a later tone finds a device.
  bool place(int frequency_hz, Micros length, Micros now);
  /// Whether the sound thread, woken, is to try the device: not when every
  /// tone that asked did so before an opening failed (their wake-ups
  /// outlive it).
  bool may_open() const;
  /// Opens the device and prepares the buffers. Without a device the tones
  /// placed are dropped, so that none sounds late when a later tone finds
  /// one; `finding` (under the lock) is given a line the first time no
  /// device opens after one did (or since the start), as a machine without
  /// sound tries again every kRetryTime while tones come.
  bool open(std::string& finding);
  /// Fills every buffer with the stream's next samples and queues it.
  void feed_all();
  /// Fills and queues again the buffers the device has finished with.
  void feed_done();
  /// Closes an open device.
  void close();
  bool is_open() const { return open_; }

 private:
  void feed(std::size_t index);

  WaveOut& out_;
  ToneStream& stream_;
  std::mutex& lock_;
  bool open_ = false;
  bool told_no_device_ = false;
  Micros asked_at_{0};                ///< under the lock: the last tone that asked for a device
  std::optional<Micros> retry_from_;  ///< under the lock: no asking before, after a failure
  std::array<std::array<std::int16_t, kBufferSamples>, kBuffers> buffers_{};
};

}  // namespace kpg
