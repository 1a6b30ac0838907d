#include "host/audio/tone_stream.h"

#include <algorithm>

namespace kpg {

ToneStream::ToneStream(int sample_rate, std::int64_t lead_samples)
    : rate_(sample_rate), lead_(lead_samples), wave_(sample_rate) {}

std::int64_t ToneStream::to_samples(Micros length) const { return length_in_samples(length, rate_); }

void ToneStream::start(int frequency_hz, Micros length, Micros now) {
  const std::int64_t samples = to_samples(length);
  if (samples == 0) return;
  // A run is over once its last tone has been over on the host clock for
  // longer than the lead: by then the device may have taken all of it, so
  // the mapping from the run's start can no longer be trusted.
  const Micros lead_time((lead_ * 1'000'000) / rate_);
  std::int64_t at;
  if (!run_ || now > run_host_end_ + lead_time) {
    at = std::max(position_, run_stream_end_) + lead_;
    run_ = true;
    run_host_start_ = now;
    run_stream_start_ = at;
  } else {
    const std::int64_t mapped = run_stream_start_ + to_samples(now - run_host_start_);
    const bool joins = now <= run_host_end_ + kJoinSlack;
    at = joins ? run_stream_end_ : std::max(mapped, run_stream_end_);
  }
  placed_.push_back({frequency_hz, at, at + samples});
  run_stream_end_ = at + samples;
  run_host_end_ = run_host_start_ + Micros((run_stream_end_ - run_stream_start_) * 1'000'000 / rate_);
}

void ToneStream::stop() {
  placed_.clear();
  playing_ = false;
  wave_.silence();
  run_ = false;
  run_stream_end_ = position_;
}

std::optional<Micros> ToneStream::quiet_from() const {
  if (!run_) return std::nullopt;
  return run_host_end_ + Micros((lead_ * 1'000'000 + rate_ - 1) / rate_);
}

float ToneStream::next() {
  for (;;) {
    if (playing_) {
      if (position_ < playing_end_) break;
      // At its end a tone joined by the next one finishes its half period.
      const bool joined = !placed_.empty() && placed_.front().start <= position_;
      if (joined && wave_.finishing_half_period(placed_.front().frequency)) break;
      playing_ = false;
    }
    if (placed_.empty() || placed_.front().start > position_) {
      ++position_;
      wave_.silence();
      return 0.0f;
    }
    const Placed tone = placed_.front();
    placed_.pop_front();
    if (tone.end <= position_) continue;  // the device ran past it
    // The wave only oscillates; the stream decides the end. Straight after
    // the tone before it joins that; after a silence it begins afresh.
    wave_.begin(tone.frequency, true);
    playing_ = true;
    playing_end_ = tone.end;
  }
  ++position_;
  return wave_.next();
}

void ToneStream::fill(std::span<float> samples) {
  for (float& sample : samples) sample = next();
}

}  // namespace kpg
