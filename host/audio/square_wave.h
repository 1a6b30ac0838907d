// The samples of one square-wave tone, apart from any sound device.
//
// The sound device's callback asks for samples one at a time; everything
// about what they are (frequency, length, the silence after) lives here so
// that it can be checked sample by sample without a device. The phase is
// accumulated in double, so a frequency that is no whole divisor of the
// sample rate keeps its exact pitch on average (74 Hz at 48 kHz is 74 Hz,
// not 48000 / 648): each half period is a whole number of samples, but the
// lengths alternate so that the edges never drift from the true ones.
#pragma once

#include <cstdint>
#include <span>

#include "console/host.h"

namespace kpg {

/// Number of samples in `length` at `sample_rate`, rounded to the nearest
/// (halves up); never negative.
std::int64_t length_in_samples(Micros length, int sample_rate);

class SquareWave {
 public:
  /// Peak level as a fraction of full scale: loud enough to hear, far from
  /// clipping after any conversion the device applies.
  static constexpr float kAmplitude = 0.25f;

  /// `sample_rate` in samples per second, > 0.
  explicit SquareWave(int sample_rate) : sample_rate_(sample_rate) {}

  /// Replaces whatever sounds: from the next sample on, `length_samples`
  /// samples of a square wave of `frequency_hz` (0: silence of that length),
  /// starting at the beginning of the high half (the low half with
  /// `low_first`), then silence.
  void start(int frequency_hz, std::int64_t length_samples, bool low_first = false);
  /// Silence from the next sample on.
  void stop();

  /// The next sample: +kAmplitude, -kAmplitude, or 0 when nothing sounds.
  float next();
  /// Fills `samples` with consecutive samples (one channel).
  void fill(std::span<float> samples);

  /// What next() gives after the length has run out, were the wave to go
  /// on: the level of the half period it is in (0 for a rest).
  float level() const;

  /// Samples of the current tone (or rest) still to come.
  std::int64_t samples_left() const { return samples_left_; }
  int sample_rate() const { return sample_rate_; }

 private:
  int sample_rate_;
  double phase_ = 0;      ///< in periods, 0 <= phase_ < 1
  double increment_ = 0;  ///< periods per sample
  std::int64_t samples_left_ = 0;
};

}  // namespace kpg
