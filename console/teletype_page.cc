/*
 * Writes characters through a page's cursor, wrapping and scrolling as it goes, and turns an 80 x
 * 25 page into a snapshot. The wrap is delayed: a full row leaves the cursor one column past the
 * edge until another character comes.
 */
#include "console/teletype_page.h"

#include <algorithm>

namespace kpg {

void write_teletype(TextPage& page, int rows, int columns, std::string_view text,
                    const std::function<void()>& bell) {
  TextCursor& at = page.cursor;
  at.column = std::min(at.column, columns + 1);
  auto next_row = [&] {
    if (at.row < rows) {
      ++at.row;
    } else {
      page.scroll_up(1, rows, columns, page.cell(rows, 1).attribute);
    }
  };
  for (char c : text) {
    switch (c) {
      case '\r': at.column = 1; break;
      case '\n': next_row(); break;
      case '\a': bell(); break;
      default:
        // The 80th character of a row leaves column 81; only the next one moves down, so filling
        // the bottom row does not scroll it by itself.
        if (at.column > columns) {
          at.column = 1;
          next_row();
        }
        page.cell(at.row, at.column).character = static_cast<std::uint8_t>(c);
        ++at.column;
    }
  }
}

void TeletypePage::write(std::string_view text, const std::function<void()>& bell) {
  write_teletype(page_, kRows, kColumns, text, bell);
}

ShownScreen TeletypePage::shown() const {
  ShownScreen screen;
  const auto cells = page_.rows_view(kRows, kColumns);
  screen.cells.assign(cells.begin(), cells.end());
  screen.cursor.row = page_.cursor.row;
  // The waiting column 81 is not a cell, so it is shown as 80.
  screen.cursor.column = std::min(page_.cursor.column, kColumns);
  return screen;
}

}  // namespace kpg
