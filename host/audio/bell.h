// The console's standard bell where a host sounds it as a tone of its own
// (the window, the web page): 400 Hz for two clock ticks' worth of tone
// units (66, about 113 ms), the length a tone of two ticks has.
#pragma once

#include "console/console.h"

namespace kpg {

inline constexpr int kBellFrequency = 400;

inline Micros bell_length() { return tone_units_to_micros(tone_units(2)); }

}  // namespace kpg
