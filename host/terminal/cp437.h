// The PC character set on a terminal: through the Unicode table of
// graphics/cp437.h, or through plain ASCII look-alikes when the locale
// cannot encode anything else.
#pragma once

#include <cstdint>

#include "graphics/cp437.h"

namespace kpg {

/// An ASCII character that stands for `code` where only ASCII can be
/// shown: itself for printable ASCII, '>' '<' '^' 'v' for the triangles and
/// arrows, '#' for blocks, '|' '-' '+' for line drawing, the plain letter
/// for an accented one, ' ' for the blanks and '?' for everything else.
char cp437_to_ascii(std::uint8_t code);

}  // namespace kpg
