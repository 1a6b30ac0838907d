// The tones laid out in the sound device's stream of samples, one after
// another, as the PC's speaker played them.
//
// The program starts each tone on the host clock when the one before has
// ended there (a little before, in fact), but the device takes samples on a
// clock of its own, a buffer at a time. Replacing the wave at the moment of
// the call leaves a gap or cuts a tone short, whichever clock is ahead. So
// each tone is placed at a sample position instead: the first tone after a
// silence a lead (a few buffers) after the samples already handed to the
// device, and every later one where the host clock says it begins, mapped
// onto the stream from that first tone. A tone that begins at most
// kJoinSlack after the one before ended starts in the stream exactly at
// that end; the console gives a tone it waited for the end of the one
// before as its beginning, so a late wake-up never parts them.
//
// At a join the tone before finishes the half period it is in, and the new
// tone begins with the other half (joined_wave.h); the new tone's end stays
// where it was placed, so joins do not drift. A
// tone followed by silence or stopped ends at once, as the speaker does.
//
// Not thread-safe: the player calls it under its own lock from the program
// and from the device's callback.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "console/host.h"
#include "host/audio/joined_wave.h"

namespace kpg {

class ToneStream {
 public:
  /// Largest lateness on the host clock that still joins a tone to the one
  /// before: the program's own work between two tones, far below any pause
  /// it means to make. (A tone the program waited for is given the end of
  /// the one before as its start, however late the wait ended.)
  static constexpr Micros kJoinSlack{1'000};

  /// `sample_rate` > 0; `lead_samples`: how far after the samples already
  /// taken the first tone after a silence is placed, more than the device
  /// takes ahead of the host clock between two tones.
  ToneStream(int sample_rate, std::int64_t lead_samples);

  /// Places a tone of `frequency_hz` (0: a rest) and `length` that begins
  /// at host time `now` (see Host::start_tone). The console starts a tone only once the one before has
  /// ended on the host clock, so a tone never replaces one: one started
  /// earlier follows it all the same.
  void start(int frequency_hz, Micros length, Micros now);
  /// Silence from the next sample on; what was placed is dropped.
  void stop();

  /// The next samples of the stream (one channel).
  void fill(std::span<float> samples);

  /// The host time by which everything placed has been taken by the
  /// device, lead included; nullopt when nothing has been placed since the
  /// last stop.
  std::optional<Micros> quiet_from() const;
  /// Samples taken so far.
  std::int64_t position() const { return position_; }
  int sample_rate() const { return rate_; }

 private:
  struct Placed {
    int frequency;
    std::int64_t start;  ///< first sample, in stream positions
    std::int64_t end;    ///< one past the last
  };
  float next();
  std::int64_t to_samples(Micros length) const;

  int rate_;
  std::int64_t lead_;
  std::int64_t position_ = 0;  ///< the next sample the device takes
  std::deque<Placed> placed_;  ///< not yet begun, in order
  JoinedWave wave_;
  bool playing_ = false;       ///< a placed tone (or rest) is sounding
  std::int64_t playing_end_ = 0;
  // The host time of the first tone of the current run of tones and its
  // stream position, which map every later start; and where the run ends.
  bool run_ = false;
  Micros run_host_start_{0};
  std::int64_t run_stream_start_ = 0;
  Micros run_host_end_{0};
  std::int64_t run_stream_end_ = 0;
};

}  // namespace kpg
