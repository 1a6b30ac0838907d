// The display adapter's colours: the 6-bit components its colour registers
// hold, the 8-bit RGB the monitor shows for them, and the sixteen text
// colours.
//
// The text colours are register values too: each of red, green and blue is
// 42 (two thirds of 63) when its bit is set, the intensity bit adds 21 to
// every component, and brown (6) has only 21 of green. Widened to 8 bits
// these are the levels 00h, 55h, AAh and FFh, brown AA5500h. Every host that
// shows text colours, and the graphics mode's first sixteen registers, take
// them from here.
#pragma once

#include <cstdint>

namespace kpg {

/// A colour register: three 6-bit components, 0..63.
struct Rgb6 {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

/// A colour as the monitor shows it: three 8-bit components.
struct Rgb8 {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

/// A register's 6-bit components widened to 8 bits as the adapter's
/// converter does: (v << 2) | (v >> 4), so 0 stays 0 and 63 gives 255.
/// Bits above the sixth are ignored.
constexpr Rgb8 register_colour(Rgb6 colour) {
  auto widen = [](std::uint8_t component) {
    const int v = component & 0x3F;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
  };
  return {widen(colour.red), widen(colour.green), widen(colour.blue)};
}

/// Text colour 0..15 (higher bits ignored) as a register holds it.
constexpr Rgb6 text_colour_register(int colour) {
  colour &= 15;
  const int bright = (colour & 8) ? 21 : 0;
  auto level = [&](int bit) { return static_cast<std::uint8_t>(((colour & bit) ? 42 : 0) + bright); };
  Rgb6 register_value{level(4), level(2), level(1)};
  if (colour == 6) register_value.green = 21;
  return register_value;
}

/// Text colour 0..15 (higher bits ignored) as the monitor shows it.
constexpr Rgb8 text_colour(int colour) { return register_colour(text_colour_register(colour)); }

}  // namespace kpg
