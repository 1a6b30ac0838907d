/*
 * Turns placed tones into 16-bit blocks queued on the output device. Tones are placed from the
 * program's side while the sound thread opens, feeds and closes; the shared lock covers the stream
 * and retry times, but not opening or writing. After a successful open, feed_all() queues the
 * first blocks and feed_done() then refills finished ones.
 */
#include "host/windows/wave_feed.h"

#include <cmath>

namespace kpg {

bool WaveFeed::place(int frequency_hz, Micros length, Micros now) {
  std::lock_guard<std::mutex> guard(lock_);
  stream_.start(frequency_hz, length, now);
  if (frequency_hz <= 0 || length <= Micros(0)) return false;
  if (retry_from_ && now < *retry_from_) {
    stream_.stop();
    return false;
  }
  asked_at_ = now;
  return true;
}

bool WaveFeed::may_open() const {
  std::lock_guard<std::mutex> guard(lock_);
  return !retry_from_ || asked_at_ >= *retry_from_;
}

bool WaveFeed::open(std::string& finding) {
  const unsigned error = out_.open(kSampleRate);
  std::lock_guard<std::mutex> guard(lock_);
  if (error != 0) {
    stream_.stop();
    if (!told_no_device_) finding = "no sound device: waveOutOpen gave " + std::to_string(error);
    told_no_device_ = true;
    // Counted from the last asking tone: one at 2 s that fails sets 7 s, so its leftover wake-ups
    // fail may_open().
    retry_from_ = asked_at_ + kRetryTime;
    return false;
  }
  told_no_device_ = false;
  open_ = true;
  for (std::size_t k = 0; k < kBuffers; ++k) out_.prepare(k, buffers_[k]);
  return true;
}

void WaveFeed::feed(std::size_t index) {
  std::array<float, kBufferSamples> samples{};
  {
    std::lock_guard<std::mutex> guard(lock_);
    stream_.fill(samples);
  }
  // Full scale maps symmetrically: 1.0 gives 32767 and -1.0 gives -32767.
  for (std::size_t i = 0; i < samples.size(); ++i)
    buffers_[index][i] = static_cast<std::int16_t>(std::lround(samples[i] * 32767.0f));
  out_.write(index);
}

void WaveFeed::feed_all() {
  for (std::size_t k = 0; k < kBuffers; ++k) feed(k);
}

void WaveFeed::feed_done() {
  // Blocks play in the order written, so refilling by index keeps the stream in sequence even when
  // several have finished.
  for (std::size_t k = 0; k < kBuffers; ++k)
    if (out_.done(k)) feed(k);
}

void WaveFeed::close() {
  if (!open_) return;
  out_.close();
  open_ = false;
}

}  // namespace kpg
