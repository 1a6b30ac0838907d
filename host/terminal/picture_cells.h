// What every way of drawing a picture in character cells shares: the
// colour a cell is drawn in, its SGR parameters, and the cursor's placing.
// Cells are 0-based here; the bytes use 1-based CSI row;column H.
#pragma once

#include <string>

#include "host/terminal/colours.h"
#include "host/terminal/terminal_picture.h"

namespace kpg {

/// The terminal's colour number for `rgb` in `colours`: the colour itself
/// as 0xRRGGBB in true colour, else the nearest pen of those the depth has
/// (an xterm-256 entry from 16 up, or an ANSI colour 0..15 or 0..7); 0
/// without colours.
int picture_pen(Rgb8 rgb, PictureColours colours);

/// SGR parameters for `rgb` as a foreground (`base` 30) or background (40)
/// in `colours`; empty without colours.
std::string picture_sgr(Rgb8 rgb, int base, PictureColours colours);

/// Appends the sequence that moves the cursor to 0-based `row`, `column`.
void move_to(std::string& out, int row, int column);

}  // namespace kpg
