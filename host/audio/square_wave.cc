#include "host/audio/square_wave.h"

#include <cmath>

namespace kpg {

std::int64_t length_in_samples(Micros length, int sample_rate) {
  if (length.count() <= 0) return 0;
  // Integer arithmetic: an hour of 192 kHz is still far from overflow.
  std::int64_t scaled = length.count() * sample_rate;
  return (scaled + 500'000) / 1'000'000;
}

void SquareWave::start(int frequency_hz, std::int64_t length_samples, bool low_first) {
  phase_ = low_first ? 0.5 : 0;
  increment_ = frequency_hz > 0 ? static_cast<double>(frequency_hz) / sample_rate_ : 0.0;
  samples_left_ = length_samples > 0 ? length_samples : 0;
}

void SquareWave::stop() {
  samples_left_ = 0;
  increment_ = 0;
}

float SquareWave::next() {
  if (samples_left_ == 0) return 0.0f;
  --samples_left_;
  if (increment_ == 0) return 0.0f;
  float sample = phase_ < 0.5 ? kAmplitude : -kAmplitude;
  phase_ += increment_;
  // Above half the sample rate the step exceeds half a period; floor keeps
  // the phase in [0, 1) for any step (the pitch aliases, the length holds).
  phase_ -= std::floor(phase_);
  return sample;
}

float SquareWave::level() const {
  if (increment_ == 0) return 0.0f;
  return phase_ < 0.5 ? kAmplitude : -kAmplitude;
}

void SquareWave::fill(std::span<float> samples) {
  for (float& sample : samples) sample = next();
}

}  // namespace kpg
