#include <gtest/gtest.h>

#include "host/web/screen_text.h"

namespace kpg {
namespace {

// An 80 x 25 text screen with `lines` written from row 1, column 1.
ShownScreen screen_with(const std::vector<std::string>& lines) {
  ShownScreen screen;
  screen.cells.assign(80 * 25, TextCell{});
  for (std::size_t row = 0; row < lines.size(); ++row)
    for (std::size_t column = 0; column < lines[row].size(); ++column)
      screen.cells[row * 80 + column].character = static_cast<std::uint8_t>(lines[row][column]);
  return screen;
}

TEST(ScreenTextTest, RowsAsUnicodeWithoutTrailingBlanks) {
  ShownScreen screen = screen_with({"  Title   ", "", std::string("\x10 Park\xff\x00x", 9), "\xc4\xb3\x01"});
  EXPECT_EQ("  Title\n\n\u25BA Park  x\n\u2500\u2502\u263A", screen_text(screen));
  EXPECT_EQ("", screen_text(screen_with({})));
  screen.mode = 13;
  EXPECT_EQ("A picture: the map of the province.", screen_text(screen));
}

TEST(ScreenTextTest, ThePointedRowIsReadFromTheCursor) {
  struct Case {
    std::string_view name;
    int row, column;
    std::string pointed;
  };
  ShownScreen screen = screen_with({"Press a key", "\x10Kelvary Lake Park                     \x10North Arm  Park"});
  const Case cases[] = {
      {"the left column, up to the gap", 2, 1, "\u25BAKelvary Lake Park"},
      {"the right column; a single blank does not end it", 2, 40, "\u25BANorth Arm"},
      {"a blank place reads the whole row", 1, 30, "Press a key"},
  };
  for (const Case& c : cases) {
    screen.cursor.row = c.row;
    screen.cursor.column = c.column;
    EXPECT_EQ(c.pointed, pointed_text(screen)) << c.name;
  }
}

}  // namespace
}  // namespace kpg
