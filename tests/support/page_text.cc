/*
 * Reads a page cell by cell, counting rows and columns from 1, for tests to compare.
 */
#include "tests/support/page_text.h"

namespace kpg::testing {

std::string page_row_text(const TextPage& page, int row, int columns) {
  std::string text;
  for (int column = 1; column <= columns; ++column) text += static_cast<char>(page.cell(row, column).character);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, leaving an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool page_is_blank(const TextPage& page, int rows, int columns, std::uint8_t attribute) {
  for (int row = 1; row <= rows; ++row)
    for (int column = 1; column <= columns; ++column)
      if (page.cell(row, column) != TextCell{' ', attribute}) return false;
  return true;
}

}  // namespace kpg::testing
