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
/// description of the picture followed by the text printed on it.
std::string screen_text(const ShownScreen& screen);

/// What a screen reader announces of the row under the pointer (the
/// cursor's place, visible or not): the text from the cursor's column up to
/// the next gap of two blanks, so that of the list's two columns only the
/// pointed one is read; the whole row when that part is blank; empty on the
/// graphics screen.
std::string pointed_text(const ShownScreen& screen);

/// The graphics screen's printed text as the cells of `screen` (40 x 25),
/// so that it reads as a text screen's; what was drawn over is blank.
void put_printed_text(ShownScreen& screen, const GraphicsScreen::PrintedText& printed);

/// What a screen reader is told when the guide waits on a screen: each
/// screen once, in a few words that say what a sighted user sees. The list
/// gives its pointed park, a park page its name, class and services, the
/// map the park and where its dot lies, the search its prompt and then the
/// parks it found, once the list is complete; the fatal report its line,
/// on whatever screen it is drawn; any other screen its text.
class Announcer {
 public:
  /// What to announce now that the guide waits on `screen`: empty when
  /// that was already said, or while the search scans the parks.
  std::string at_wait(const ShownScreen& screen);

 private:
  std::string said_;  ///< the last announcement
  std::string park_;  ///< the park of the last park page, for its map
  bool searching_ = false;
};

/// Where a point of the 320 x 200 picture lies, in words: "the north-west",
/// "the east", "the centre".
std::string place_in_words(int x, int y);

/// What the page's touch controls need to know of a screen.
struct ScreenAsks {
  bool number = false;   ///< the search's number entry is open: the digits are wanted
  bool any_key = false;  ///< any key goes on (a tap on the picture is one)
};
ScreenAsks screen_asks(const ShownScreen& screen);

}  // namespace kpg
