// A screen in words: the one line a screen reader is told, a window's
// title carries and a terminal's reading mode writes beside the map.
//
// Made from the screen's role (console/screen_role.h); where the role is
// all in the screen's own text (the title, the help, the search's prompt)
// that text is read, row after row, as one line. Every host says a screen
// with these words, so they are written once, here.
#pragma once

#include <string>

#include "console/shown_screen.h"

namespace kpg {

/// The screen in one line: the list's pointed park; a park page's name,
/// class, services and keys; the map's park and where its dot lies; the
/// parks the search found; the fatal report's line; any other screen its
/// text. Empty for a screen with no text and no role.
std::string screen_words(const ShownScreen& screen);

/// Where a point of the 320 x 200 picture lies, in words: "the north-west",
/// "the east", "the centre".
std::string place_in_words(int x, int y);

/// The rows first..last (1-based) of a text screen as one line in UTF-8:
/// each row's text without its blanks at either end, one blank between.
/// On the graphics screen's 40 columns a row that fills the width runs on
/// into the next, as the console wrapped it.
std::string rows_as_line(const ShownScreen& screen, int first, int last);

}  // namespace kpg
