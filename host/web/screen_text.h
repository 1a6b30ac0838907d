// The visible page as text, for the page's screen-reader element: what a
// sighted user reads on the canvas, row by row, in Unicode.
#pragma once

#include <string>

#include "console/shown_screen.h"

namespace kpg {

/// The rows of a text screen in UTF-8, each without its trailing blanks,
/// joined by line feeds (trailing empty rows dropped). The PC's symbols
/// come out as the Unicode characters they show (code 16 is "►"); code 0
/// and code 255 are blanks. The graphics screen, which holds no cells,
/// reads as a short description of the picture.
std::string screen_text(const ShownScreen& screen);

/// What a screen reader announces of the row under the pointer (the
/// cursor's place, visible or not): the text from the cursor's column up to
/// the next gap of two blanks, so that of the list's two columns only the
/// pointed one is read; the whole row when that part is blank; empty on the
/// graphics screen.
std::string pointed_text(const ShownScreen& screen);

/// What the page's touch controls need to know of a screen.
struct ScreenAsks {
  bool number = false;   ///< the search's number entry is open: the digits are wanted
  bool any_key = false;  ///< any key goes on (a tap on the picture is one)
};
ScreenAsks screen_asks(const ShownScreen& screen);

}  // namespace kpg
