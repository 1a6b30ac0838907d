#include "host/pixels/blink.h"

#include <cstdint>

namespace kpg {
namespace {

std::int64_t frame_at(Micros at) { return at.count() * kTextRefreshHz / 1'000'000; }

}  // namespace

BlinkPhase blink_phase(Micros at) {
  const std::int64_t frame = frame_at(at);
  return {(frame / kCharacterBlinkFrames) % 2 == 0, (frame / kCursorBlinkFrames) % 2 == 0};
}

Micros next_blink_change(Micros at, bool cursor) {
  const std::int64_t period = cursor ? kCursorBlinkFrames : kCharacterBlinkFrames;
  const std::int64_t next_frame = (frame_at(at) / period + 1) * period;
  // The first microsecond that lies in that frame, rounded up so that the
  // phase has really turned when the wait ends.
  return Micros((next_frame * 1'000'000 + kTextRefreshHz - 1) / kTextRefreshHz);
}

}  // namespace kpg
