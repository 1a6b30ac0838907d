// When blinking things show: the adapter counts its own frames and turns
// blinking characters and the cursor on and off every so many of them.
//
// Everything here is a function of host time, so every host frame drawn at
// the same moment agrees on the phase, and a waiting host can tell exactly
// when the next change is due instead of polling.
#pragma once

#include <optional>

#include "console/host.h"

namespace kpg {

/// Frames a second of the text modes' display.
inline constexpr int kTextRefreshHz = 70;
/// Frames the cursor stays on, then off.
inline constexpr int kCursorBlinkFrames = 8;
/// Frames blinking characters stay shown, then hidden.
inline constexpr int kCharacterBlinkFrames = 16;

struct BlinkPhase {
  bool characters_shown = true;  ///< blinking characters show their glyph
  bool cursor_shown = true;      ///< the cursor is drawn
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

/// The phase at host time `at` (both start shown at time 0).
BlinkPhase blink_phase(Micros at);

/// The first moment after `at` at which the cursor's phase turns (with
/// `cursor` true) or the characters' phase turns (with `cursor` false).
Micros next_blink_change(Micros at, bool cursor);

}  // namespace kpg
