// The PC character set (code page 437) and Unicode.
//
// Every one of the 256 codes has a glyph on the PC screen, the control
// codes 0-31 and 127 included (16 is the list's pointer, U+25BA). A
// terminal shows them through their Unicode equivalents, or through plain
// ASCII look-alikes when the locale cannot encode anything else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kpg {

/// The Unicode character that shows `code` on a terminal. Codes 0 and 255,
/// blank on the PC, give a plain blank (U+0020) so that no terminal shows
/// them as anything else.
char32_t cp437_to_unicode(std::uint8_t code);

/// The code whose glyph `character` is, for characters typed on a
/// terminal; nullopt when the PC character set has no such glyph. Besides
/// the inverse of cp437_to_unicode it accepts a few look-alikes that
/// keyboards produce (Greek small beta for the sharp s, micro and mu, ohm
/// and omega) and U+00A0 for 255.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

/// An ASCII character that stands for `code` where only ASCII can be
/// shown: itself for printable ASCII, '>' '<' '^' 'v' for the triangles and
/// arrows, '#' for blocks, '|' '-' '+' for line drawing, the plain letter
/// for an accented one, ' ' for the blanks and '?' for everything else.
char cp437_to_ascii(std::uint8_t code);

/// Appends the UTF-8 encoding of `character`.
void append_utf8(std::string& out, char32_t character);

}  // namespace kpg
