// The PC character set (code page 437) as Unicode: the one table that the
// font look-up and the terminal share.
//
// Every one of the 256 codes has a glyph on the PC screen, the control
// codes 1-31 and 127 included (16 is the list's pointer, U+25BA). Codes 0,
// 32 and 255 are blank on the PC; 0 and 255 are given as a plain blank
// (U+0020), since U+0000 is no character a terminal or a font can show and
// a no-break space would only be a blank drawn some other way.
#pragma once

#include <cstdint>
#include <optional>

namespace kpg {

/// The Unicode character whose glyph the PC shows for `code`.
char32_t cp437_to_unicode(std::uint8_t code);

/// The code whose glyph `character` is, for characters typed on a
/// terminal or a window; nullopt when the PC character set has no such
/// glyph. Besides the inverse of cp437_to_unicode it accepts a few
/// look-alikes that keyboards produce (Greek small beta for the sharp s,
/// micro and mu, ohm and omega) and U+00A0 for 255.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

}  // namespace kpg
