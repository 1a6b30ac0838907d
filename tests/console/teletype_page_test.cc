// Plain output on the page a window or a web page shows before the
// program's own screens.
#include "console/teletype_page.h"

#include <gtest/gtest.h>

#include <string>

namespace kpg {
namespace {

// The page has 25 rows of 80 cells, and its blanks carry attribute 0x07 right to the last corner.
TEST(TeletypePage, StartsBlankWithTheCursorHome) {
  const ShownScreen shown = TeletypePage{}.shown();
  EXPECT_EQ(shown.mode, kTextMode);
  ASSERT_EQ(shown.cells.size(), 80u * 25u);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(shown.row_text(row), "") << row;
  EXPECT_EQ(shown.cell(25, 80), (TextCell{' ', 0x07}));
  EXPECT_EQ(shown.cursor.row, 1);
  EXPECT_EQ(shown.cursor.column, 1);
}

TEST(TeletypePage, ScrollsTheWholePageAndWrapsAfterTheLastColumn) {
  TeletypePage page;
  int bells = 0;
  auto bell = [&] { ++bells; };
  for (int n = 1; n <= 25; ++n) page.write("line " + std::to_string(n) + "\r\n", bell);
  ShownScreen shown = page.shown();
  EXPECT_EQ(shown.row_text(1), "line 2") << "the 25th line end scrolls row 1 away";
  EXPECT_EQ(shown.row_text(24), "line 25");
  EXPECT_EQ(shown.row_text(25), "");
  EXPECT_EQ(shown.cursor.row, 25);

  page.write(std::string(80, 'x'), bell);
  EXPECT_EQ(page.shown().cursor.column, 80) << "a full row waits in its last column";
  page.write("y", bell);
  shown = page.shown();
  EXPECT_EQ(shown.row_text(24), std::string(80, 'x')) << "the 81st character starts a new row";
  EXPECT_EQ(shown.row_text(23), "line 25");
  EXPECT_EQ(shown.row_text(25), "y");

  // The y is in column 1, the backspace fills column 2 and the z column 3, leaving the cursor at
  // 4. The \a calls the bell function and takes no cell.
  page.write("\bz\a", bell);
  shown = page.shown();
  EXPECT_EQ(shown.row_text(25), "y\bz") << "a backspace is written as its character, as the console prints it";
  EXPECT_EQ(shown.cursor.column, 4);
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(shown.cell(25, 3), (TextCell{'z', 0x07}));
}

}  // namespace
}  // namespace kpg
