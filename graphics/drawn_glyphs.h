// Glyphs of our own for the codes of the PC character set that the
// installed 8-line console fonts lack or show wrongly: the peseta sign, the
// reversed not sign, the Greek letters and mathematical signs of the upper
// rows (those fonts put other glyphs under most of the Greek letters), and
// the two pointers, for a system whose fonts have neither them nor a
// triangle in their place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kpg {

/// The 8 x 8 glyph we draw for `code`, top row first, bit 7 the leftmost
/// pixel; nullopt for a code the console fonts are trusted to have.
std::optional<std::array<std::uint8_t, 8>> drawn_glyph(std::uint8_t code);

}  // namespace kpg
