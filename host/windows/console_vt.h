// The picture as VT text, for a Windows console that interprets VT
// sequences: 24-bit half blocks where the console's sixteen colours would
// lose the picture's shades. Worked out without the console, so that the
// text is tested on any system; the console host only writes it.
//
// The text is UTF-16, as WriteConsoleW takes it. Rows are 1-based in the
// sequences (CSI row;1 H), cells 0-based in the grid.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/half_blocks.h"

namespace kpg {

/// The text that draws `cells` (`columns` x `rows`, row by row) from the
/// console's top-left cell: each row placed by itself, so that nothing
/// depends on where the last one left the cursor; the colours as SGR
/// 38;2 / 48;2, each only when it changes (a space's foreground, which
/// does not show, never set for it); and a reset at the end. The last
/// column is written like the others: the console must not wrap at it
/// while it takes the text, or the last row would scroll the buffer. A
/// control character as a glyph is written as a space.
std::u16string vt_picture(const std::vector<ColourCell>& cells, int columns, int rows);

/// `text` in pieces of at most `limit` UTF-16 units (at least 1), cut only
/// between two escape sequences or characters, never inside a sequence or
/// a surrogate pair; a piece is longer than `limit` only where one
/// sequence alone is.
std::vector<std::u16string_view> vt_pieces(std::u16string_view text, std::size_t limit);

}  // namespace kpg
