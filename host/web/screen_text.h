// The visible page as text, for the page's screen-reader element: what a
// sighted user reads on the canvas, row by row, in Unicode.
#pragma once

#include <string>

#include "console/shown_screen.h"
#include "graphics/graphics_screen.h"

namespace kpg {

/// The rows of a text screen in UTF-8, each without its trailing blanks,
/// joined by line feeds (trailing empty rows dropped). The PC's symbols
/// come out as the Unicode characters they show (code 16 is "►"); code 0
/// and code 255 are blanks. The graphics screen reads as a short
/// description of the picture (with where the map's dot lies, as the
/// screen's role tells) followed by the text printed on it.
std::string screen_text(const ShownScreen& screen);

/// The graphics screen's printed text as the cells of `screen` (40 x 25),
/// so that it reads as a text screen's; what was drawn over is blank.
void put_printed_text(ShownScreen& screen, const GraphicsScreen::PrintedText& printed);

/// What a screen reader is told when the guide waits on a screen: each
/// screen once, in the words every host says it in (console/screen_words.h).
class Announcer {
 public:
  /// What to announce now that the guide waits on `screen`: empty when
  /// that was already said.
  std::string at_wait(const ShownScreen& screen);

 private:
  std::string said_;  ///< the last announcement
  ScreenRole::Kind said_kind_ = ScreenRole::kNone;  ///< the role it was of
};

/// What the page's touch controls need to know of a screen, from its role.
struct ScreenAsks {
  bool number = false;   ///< the search's number entry is open: the digits are wanted
  bool any_key = false;  ///< any key goes on (a tap on the picture is one)
  bool help = false;     ///< H shows the help (the title): the bar offers H
};
ScreenAsks screen_asks(const ShownScreen& screen);

}  // namespace kpg
