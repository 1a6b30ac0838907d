#include "host/web/screen_text.h"

#include <algorithm>

#include "base/utf8.h"
#include "graphics/cp437.h"

namespace kpg {
namespace {

char32_t shown_character(std::uint8_t code) { return cp437_to_unicode(code); }

// Columns first..last (1-based, inclusive) of `row`, trailing blanks dropped.
std::string row_text(const ShownScreen& screen, int row, int first, int last) {
  while (last >= first && shown_character(screen.cell(row, last).character) == U' ') --last;
  std::string text;
  for (int column = first; column <= last; ++column) append_utf8(text, shown_character(screen.cell(row, column).character));
  return text;
}

}  // namespace

std::string screen_text(const ShownScreen& screen) {
  if (screen.mode != 0) return "A picture: the map of the province.";
  std::string text;
  std::size_t kept = 0;  // length up to the last row that holds something
  for (int row = 1; row <= screen.rows; ++row) {
    if (row > 1) text += '\n';
    text += row_text(screen, row, 1, screen.columns);
    if (!text.empty() && text.back() != '\n') kept = text.size();
  }
  text.resize(kept);
  return text;
}

std::string pointed_text(const ShownScreen& screen) {
  if (screen.mode != 0 || screen.cells.empty()) return {};
  const int row = std::clamp(screen.cursor.row, 1, screen.rows);
  const int first = std::clamp(screen.cursor.column, 1, screen.columns);
  int last = first;
  while (last < screen.columns) {
    const bool gap = last + 1 < screen.columns && shown_character(screen.cell(row, last + 1).character) == U' ' &&
                     shown_character(screen.cell(row, last + 2).character) == U' ';
    if (gap) break;
    ++last;
  }
  std::string text = row_text(screen, row, first, last);
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return row_text(screen, row, 1, screen.columns);
  return text.substr(start);
}

ScreenAsks screen_asks(const ShownScreen& screen) {
  if (screen.mode != 0) return {false, true};
  if (screen.cells.empty()) return {};
  ScreenAsks asks;
  const int cursor_row = std::clamp(screen.cursor.row, 1, screen.rows);
  asks.number = row_text(screen, cursor_row, 1, screen.columns).starts_with("Enter search criteria:");
  for (int row = 1; row <= screen.rows && !asks.any_key; ++row) {
    const std::string text = row_text(screen, row, 1, screen.columns);
    asks.any_key = text.find("any key") != std::string::npos || text.find("any other key") != std::string::npos;
  }
  return asks;
}

}  // namespace kpg
