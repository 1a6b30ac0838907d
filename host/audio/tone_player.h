// Square-wave tones through the sound device, for the hosts that have one.
#pragma once

#include <memory>

#include "console/host.h"

namespace kpg {

class TonePlayer {
 public:
  virtual ~TonePlayer() = default;
  /// Opens the sound device. Without one, a player that stays silent (the
  /// console keeps the tones' timing on the host clock either way).
  static std::unique_ptr<TonePlayer> open();
  /// Starts a square wave of `frequency_hz` (0: silence) lasting `length`,
  /// replacing whatever sounds; returns at once.
  virtual void start(int frequency_hz, Micros length) = 0;
  virtual void stop() = 0;
  /// Whether a device was opened.
  virtual bool has_device() const = 0;
};

}  // namespace kpg
