// The circle outline: a midpoint walk over one octant, mirrored eight ways,
// with vertical offsets scaled by the screen's aspect so that the circle
// looks round on a 4:3 monitor showing 320 x 200 pixels.
#include <cmath>

#include "base/error.h"
#include "graphics/graphics_screen.h"

namespace kpg {
namespace {

// 213/256 in 8.8 fixed point, rounded to the nearest pixel.
int scaled(int v) { return (213 * v + 128) / 256; }

// Halves go to the even neighbour, as every conversion of the program does.
double round_half_even(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

}  // namespace

void GraphicsScreen::draw_circle(std::int16_t x, std::int16_t y, float radius, std::int16_t attribute, SourcePlace where) {
  raised_at(where, [&] {
    // A radius that is not a number fails like a negative one.
    if (!(radius >= 0) || attribute < -1) raise_error(kIllegalFunctionCall);
    const double rounded = round_half_even(radius);
    if (rounded > 32767) raise_error(kOverflow);
    const int r = static_cast<int>(rounded);
    const auto ink = static_cast<std::uint8_t>(attribute == -1 ? foreground_ : attribute & 0xFF);

    bool drawn = false;
    auto plot = [&](int px, int py) {
      if (px < 0 || px >= kWidth || py < 0 || py >= kHeight) return;
      frame_buffer_[static_cast<std::size_t>(py * kWidth + px)] = ink;
      drawn = true;
    };
    int u = 0;
    int v = r;
    int d = 1 - r;
    for (;;) {
      const int su = scaled(u);
      const int sv = scaled(v);
      plot(x + u, y + sv);
      plot(x - u, y + sv);
      plot(x + u, y - sv);
      plot(x - u, y - sv);
      plot(x + v, y + su);
      plot(x - v, y + su);
      plot(x + v, y - su);
      plot(x - v, y - su);
      if (u >= v) break;
      if (d < 0) {
        d += 2 * u + 3;
      } else {
        d += 2 * (u - v) + 5;
        --v;
      }
      ++u;
    }
    if (drawn) ++generation_;
  });
}

}  // namespace kpg
