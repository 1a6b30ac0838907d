#include "console/teletype_page.h"

#include <algorithm>
#include <cstdint>

namespace kpg {

namespace {
constexpr std::uint8_t kGreyOnBlack = 0x07;
}  // namespace

void TeletypePage::next_row() {
  if (page_.cursor.row < kRows) {
    ++page_.cursor.row;
    return;
  }
  page_.scroll_up(1, kRows, kColumns, kGreyOnBlack);
}

void TeletypePage::write(std::string_view text, const std::function<void()>& bell) {
  TextCursor& at = page_.cursor;
  for (char c : text) {
    switch (c) {
      case '\r': at.column = 1; break;
      case '\n': next_row(); break;
      case '\a': bell(); break;
      case '\b': at.column = std::max(1, at.column - 1); break;
      default:
        if (at.column > kColumns) {
          at.column = 1;
          next_row();
        }
        page_.cell(at.row, at.column) = TextCell{static_cast<std::uint8_t>(c), kGreyOnBlack};
        ++at.column;
    }
  }
}

ShownScreen TeletypePage::shown() const {
  ShownScreen screen;
  const auto cells = page_.rows_view(kRows, kColumns);
  screen.cells.assign(cells.begin(), cells.end());
  screen.cursor.row = page_.cursor.row;
  screen.cursor.column = std::min(page_.cursor.column, kColumns);
  return screen;
}

}  // namespace kpg
