// The colour registers the graphics mode starts with, built from rules
// rather than kept as a table of numbers:
//
//   0..15    the sixteen text colours (graphics/pc_colours.h).
//   16..31   a grey ramp, evenly spaced from black to white.
//   32..247  nine blocks of 24 hues: three brightnesses (the strongest
//            component at 63, 32 and 16), each in three saturations (the
//            weakest component at 0, 1/2 and 3/4 of the strongest). Each
//            block walks the colour wheel in 24 equal steps from blue
//            through magenta, red, yellow, green and cyan back towards blue.
//   248..255 black.
#include <cstdint>

#include "graphics/graphics_screen.h"
#include "graphics/pc_colours.h"

namespace kpg {
namespace {

constexpr int kMax = 63;

constexpr std::uint8_t c6(int value) { return static_cast<std::uint8_t>(value); }

constexpr Rgb6 grey(int step) {
  const int level = (kMax * step * 2 + 15) / 30;  // 63 * step / 15, rounded
  return {c6(level), c6(level), c6(level)};
}

// Hue step 0..23 around the wheel with the strongest component `high` and
// the weakest `low`. The six corners (blue, magenta, red, yellow, green,
// cyan) are 4 steps apart; between two corners one component moves from
// low to high, or back, in quarters.
constexpr Rgb6 hue(int step, int high, int low) {
  const int corner = step / 4;
  const int quarter = step % 4;
  const int span = high - low;
  const int rising = low + (span * quarter + 2) / 4;
  const int falling = high - (span * quarter + 2) / 4;
  int red = low, green = low, blue = low;
  switch (corner) {
    case 0: red = rising; blue = high; break;     // blue -> magenta
    case 1: red = high; blue = falling; break;    // magenta -> red
    case 2: red = high; green = rising; break;    // red -> yellow
    case 3: red = falling; green = high; break;   // yellow -> green
    case 4: green = high; blue = rising; break;   // green -> cyan
    default: green = falling; blue = high; break; // cyan -> blue
  }
  return {c6(red), c6(green), c6(blue)};
}

constexpr std::array<Rgb6, 256> build_default_registers() {
  std::array<Rgb6, 256> registers{};
  for (int i = 0; i < 16; ++i) registers[static_cast<std::size_t>(i)] = text_colour_register(i);
  for (int i = 0; i < 16; ++i) registers[static_cast<std::size_t>(16 + i)] = grey(i);
  constexpr int kBrightness[3] = {63, 32, 16};
  // The weakest component as a fraction of the strongest, in quarters.
  constexpr int kLowQuarters[3] = {0, 2, 3};
  int index = 32;
  for (int high : kBrightness) {
    for (int low_quarters : kLowQuarters) {
      const int low = (high * low_quarters + 2) / 4;
      for (int step = 0; step < 24; ++step) registers[static_cast<std::size_t>(index++)] = hue(step, high, low);
    }
  }
  // 248..255 stay black.
  return registers;
}

constexpr std::array<Rgb6, 256> kDefaultRegisters = build_default_registers();

}  // namespace

const std::array<Rgb6, 256>& GraphicsScreen::default_registers() { return kDefaultRegisters; }

}  // namespace kpg
