// Reading a console's text pages as the user would see them.
#pragma once

#include <string>

#include "console/text_screen.h"

namespace kpg::testing {

/// Row `row` (1-based) of `page`, `columns` wide, trailing blanks stripped.
std::string page_row_text(const TextPage& page, int row, int columns = 80);

/// Whether every cell of `page` is a blank in `attribute`.
bool page_is_blank(const TextPage& page, int rows, int columns, std::uint8_t attribute);

}  // namespace kpg::testing
