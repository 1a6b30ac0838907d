// The display as the program found it, for a host that has no screen of its
// own to write plain output on (a window, a web page): 80 x 25 cells in
// grey on black, written as a teletype writes. CR goes to column 1, LF a
// row down, the whole page scrolling up from the bottom row; BS a column
// back, BEL the bell; a character after column 80 starts the next row.
#pragma once

#include <functional>
#include <string_view>

#include "console/shown_screen.h"
#include "console/text_screen.h"

namespace kpg {

class TeletypePage {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  /// Writes `text`; `bell` rings for code 7.
  void write(std::string_view text, const std::function<void()>& bell);
  /// The page as shown: its cells and the cursor where the next character
  /// goes (in the last column while a full row waits for it). A new page
  /// is blank with the cursor home.
  ShownScreen shown() const;

 private:
  void next_row();

  TextPage page_;
};

}  // namespace kpg
