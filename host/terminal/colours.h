// The sixteen PC text colours on a terminal's palette.
//
// The PC's colours are fixed RGB values (graphics/pc_colours.h). A terminal offers direct RGB colour, 256, 16 or 8 colours, or
// none: direct colour takes the RGB as it is; with 256 the
// nearest entry of the 6 x 6 x 6 cube or the grey ramp is used (entries
// 16-255 have the same RGB on every xterm-like terminal, unlike 0-15, which
// follow the user's theme); with 16 the PC order is turned into ANSI order;
// with 8 bold makes a foreground bright.
#pragma once

#include "graphics/pc_colours.h"

namespace kpg {

enum class ColourDepth { kNone, k8, k16, k256, kDirect };

/// The depth the host uses for a terminal that reports `colours` colours
/// (terminfo's count; 0 or less when it has none; 2^24 for direct colour,
/// whose colour numbers are 0xRRGGBB).
ColourDepth colour_depth(int colours);

/// The RGB of xterm-256 colour 16..255 (cube levels 0, 95, 135, 175, 215,
/// 255; grey ramp 8, 18, .. 238).
Rgb8 xterm256_rgb(int index);

/// The xterm-256 entry in 16..255 nearest to `rgb` (squared distance; on a
/// tie the lower index).
int nearest_xterm256(Rgb8 rgb);

/// The PC text colour among the first `count` (8 or 16) nearest to `rgb`
/// (squared distance; on a tie the lower colour).
int nearest_pc_colour(Rgb8 rgb, int count);

/// A colour as the terminal is given it.
struct TerminalColour {
  int index = -1;     ///< terminal colour number; -1: the terminal's default
  bool bold = false;  ///< bold must brighten it (8-colour terminals)
  friend bool operator==(const TerminalColour&, const TerminalColour&) = default;
};

/// The terminal colour for PC foreground `colour` 0..15.
TerminalColour foreground_colour(int colour, ColourDepth depth);
/// The terminal colour for PC background `colour` 0..7.
TerminalColour background_colour(int colour, ColourDepth depth);

}  // namespace kpg
