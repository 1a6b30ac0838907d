// Plain output written as a teletype writes, and the display as the program
// found it for a host that has no screen of its own to write it on (a
// window, a web page).
#pragma once

#include <functional>
#include <string_view>

#include "console/shown_screen.h"
#include "console/text_screen.h"

namespace kpg {

/// Writes `text` on `page` (`rows` x `columns`) from its cursor, as plain
/// output through the operating system does: CR goes to column 1, LF a row
/// down, the whole page scrolling up at its last row (the new row in the
/// attribute of that row's first cell); BEL rings `bell`; every other code,
/// BS included, is written as its character, keeping the cell's attribute,
/// a character after the last column starting the next row. The cursor is
/// left after the last character (in column columns + 1 after a full row).
void write_teletype(TextPage& page, int rows, int columns, std::string_view text,
                    const std::function<void()>& bell);

/// The display as the program found it: 80 x 25 cells in grey on black,
/// written by write_teletype.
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
  TextPage page_;
};

}  // namespace kpg
