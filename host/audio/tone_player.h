// Square-wave tones through the sound device, for the hosts that have one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "console/host.h"

namespace kpg {

class TonePlayer {
 public:
  virtual ~TonePlayer() = default;
  /// Sounds a square wave of `frequency_hz` (0: silence) lasting `length`
  /// that begins at host time `now` (Host::start_tone's `begins`), right
  /// after what was started before if that has ended by then; returns at
  /// once.
  virtual void start(int frequency_hz, Micros length, Micros now) = 0;
  /// Silence at once.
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
  /// Waits until a device opening that a tone began has finished (the
  /// opening never holds up the caller of start()).
  virtual void settle() {}
  /// Whether a device could be opened the last time one was tried (true
  /// before the first try).
  virtual bool has_device() const = 0;
};

}  // namespace kpg
