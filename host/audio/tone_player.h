// Square-wave tones through the sound device, for the hosts that have one.
#pragma once

#include <memory>
#include <optional>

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
  /// For a host about to wait: lets the sound device go once nothing has
  /// sounded for a while, so that a program waiting for a key keeps no
  /// sound thread awake. `now` is host time. Returns the host time at which
  /// the player wants to be asked again (the host waits no longer before it
  /// calls again), or nullopt when it needs no call before the next tone.
  virtual std::optional<Micros> idle(Micros now) {
    (void)now;
    return std::nullopt;
  }
  /// Whether a device was opened.
  virtual bool has_device() const = 0;
};

}  // namespace kpg
