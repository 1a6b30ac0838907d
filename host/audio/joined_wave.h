// The square wave carried from one tone to the next as the PC's speaker
// played them: at a join the tone before finishes the half period it is
// in, and the new tone begins with the other half, as the speaker's timer
// took a new count only at the end of a half period. So no half period is
// ever cut short. After silence, or where a tone does not join the one
// before, the wave begins with its high half.
//
// The one home of that rule: the window's sound stream (tone_stream.h) and
// the page's tones (which it asks the program for) both make their samples
// here.
#pragma once

#include <cstdint>
#include <span>

#include "host/audio/square_wave.h"

namespace kpg {

class JoinedWave {
 public:
  explicit JoinedWave(int sample_rate) : wave_(sample_rate) {}

  /// At the end of the tone sounding, with a tone of `frequency_hz` (0: a
  /// rest) joining it: whether the tone before still gives samples, to end
  /// its half period.
  bool finishing_half_period(int frequency_hz) const {
    return frequency_hz > 0 && last_ != 0 && wave_.level() == last_;
  }
  /// A tone (0 Hz: a rest) from the next sample on, until the next begin;
  /// `joins`: it follows the last sample given without a gap.
  void begin(int frequency_hz, bool joins) {
    if (!joins) last_ = 0;
    wave_.start(frequency_hz, INT64_MAX, last_ > 0);
  }
  /// Silence, so that the next tone begins afresh.
  void silence() {
    wave_.stop();
    last_ = 0;
  }
  /// The next sample: +-SquareWave::kAmplitude, or 0.
  float next() { return last_ = wave_.next(); }
  int sample_rate() const { return wave_.sample_rate(); }

  /// One tone's samples, `samples.size()` of them: with `joins` the tone
  /// before first finishes its half period, and the tone gives the rest (a
  /// tone spent whole on that half period leaves the wave before going).
  void fill_tone(int frequency_hz, bool joins, std::span<float> samples);

 private:
  SquareWave wave_;
  float last_ = 0;  ///< the last sample given
};

}  // namespace kpg
