/*
 * Keeps the text pages and prints on the active one, whether or not it is the one shown. Text goes
 * from print_text, which may end the row first, through put_text to put_character, which acts on
 * the control codes and hands other characters to write_cell. Wrapping and scrolling happen in
 * line_end. TextPage does not count its own changes; the TextScreen methods that alter cells,
 * cursor or page choice call touch.
 */
#include "console/text_screen.h"

#include <algorithm>

namespace kpg {

std::size_t TextPage::index(int row, int column) const {
  return static_cast<std::size_t>((row - 1) * stride_ + (column - 1));
}

void TextPage::clear_rows(int first, int last, int columns, std::uint8_t attribute) {
  if (first > last) return;
  // One row of blanks, copied down: a clear screen is a row's work.
  std::fill_n(&cell(first, 1), columns, TextCell{' ', attribute});
  for (int row = first + 1; row <= last; ++row) std::copy_n(&cell(first, 1), columns, &cell(row, 1));
}

void TextPage::scroll_up(int first, int last, int columns, std::uint8_t attribute) {
  // Runs from the top down, so each row is copied up before it is overwritten.
  for (int row = first; row < last; ++row) std::copy_n(&cell(row + 1, 1), columns, &cell(row, 1));
  clear_rows(last, last, columns, attribute);
}

TextScreen::TextScreen() { reset(80, 25); }

void TextScreen::reset(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  // A new page is all blanks in 07h already, whatever its stride.
  static_assert(TextCell{} == TextCell{' ', 0x07});
  TextPage blank;
  // Set before the page is copied, so that all pages lay their rows end to end at this width, as
  // rows_view needs.
  blank.stride_ = columns;
  pages_.assign(static_cast<std::size_t>(pages_for(rows)), blank);
  active_ = visible_ = 0;
  touch();
}

void TextScreen::select_pages(int active, int visible) {
  active_ = active;
  visible_ = visible;
  touch();
}

void TextScreen::clear() {
  active().clear_rows(1, rows_, columns_, attribute_);
  active().cursor = {1, 1};
  active().role = {};
  touch();
}

// Leaves the generation to line_end, which calls touch after it.
void TextScreen::scroll_window() { active().scroll_up(1, rows_ - 1, columns_, attribute_); }

void TextScreen::line_end() {
  TextCursor& cursor = active().cursor;
  cursor.column = 1;
  if (cursor.row < rows_ - 1) {
    ++cursor.row;
  } else {
    // On the window's bottom row, or below the window on the last row.
    cursor.row = rows_ - 1;
    scroll_window();
  }
  touch();
}

int TextScreen::cursor_row() const {
  const TextCursor& cursor = active().cursor;
  if (cursor.column <= columns_) return cursor.row;
  // At 25 rows of 80, column 81 on row 10 gives 11; on row 24 it gives 24, because the window will
  // scroll.
  return cursor.row < rows_ - 1 ? cursor.row + 1 : rows_ - 1;
}

void TextScreen::write_cell(std::uint8_t c) {
  TextCursor& cursor = active().cursor;
  // The wrap waits until a character needs it: filling the last column of the window's bottom row
  // does not scroll yet.
  if (cursor.column > columns_) line_end();
  active().cell(cursor.row, cursor.column) = TextCell{c, attribute_};
  ++cursor.column;
  touch();
}

void TextScreen::put_character(std::uint8_t c, const std::function<void()>& bell) {
  TextCursor& cursor = active().cursor;
  switch (c) {
    case 7:
      if (bell) bell();
      return;
    case 9:
      // Writes at least one blank, even on a tab stop: column 5 goes to 9, and column 9 to 17.
      do write_cell(' ');
      while ((cursor.column - 1) % 8 != 0 && cursor.column <= columns_);
      return;
    case 10:
    case 13:
      line_end();
      return;
    case 11:
      cursor = {1, 1};
      touch();
      return;
    case 12:
      // Unlike clear, this leaves the bottom row, outside the window, as it is.
      active().clear_rows(1, rows_ - 1, columns_, attribute_);
      cursor = {1, 1};
      touch();
      return;
    case 28:  // right
      // From the last column or the pending-wrap column the cursor goes to the next row, but on
      // the window's bottom row it stays put and nothing scrolls.
      if (cursor.column < columns_) {
        ++cursor.column;
      } else if (cursor.row < rows_ - 1) {
        cursor = {cursor.row + 1, 1};
      }
      touch();
      return;
    case 29:  // left
      if (cursor.column > 1) {
        cursor.column = std::min(cursor.column, columns_ + 1) - 1;
      } else if (cursor.row > 1) {
        cursor = {cursor.row - 1, columns_};
      }
      touch();
      return;
    case 30:  // up
      if (cursor.row > 1) --cursor.row;
      touch();
      return;
    case 31:  // down
      if (cursor.row < rows_ - 1) ++cursor.row;
      touch();
      return;
    default:
      write_cell(c);
  }
}

void TextScreen::print_text(std::string_view text, const std::function<void()>& bell) {
  const TextCursor& cursor = active().cursor;
  // The fit rule looks at the whole text once: a text that does not fit
  // the rest of the row starts on the next one.
  int room = cursor.column > columns_ ? 0 : columns_ - cursor.column + 1;
  // At column 71 of 80 there is room for 10: a text of 10 stays, one of 11 starts on the next row.
  // Control codes count towards the length. In column 1 a new row would give no more room, so a
  // long text just wraps.
  if (!text.empty() && static_cast<int>(text.size()) > room && cursor.column != 1) line_end();
  put_text(text, bell);
}

void TextScreen::put_text(std::string_view text, const std::function<void()>& bell) {
  for (char c : text) put_character(static_cast<std::uint8_t>(c), bell);
}

}  // namespace kpg
