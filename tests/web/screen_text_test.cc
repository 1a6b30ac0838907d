/*
 * Checks how a screen is put into words: as plain text, as a spoken announcement, as the text at
 * the cursor and as the kind of input it asks for. screen_with and map_with_dot build text and
 * graphics screens by hand, and the tests compare the answers with literal strings. The announcer
 * test leads a single Announcer through a whole visit; its later answers depend on the screens
 * before, so its steps can't be reordered or taken out singly.
 */
#include <gtest/gtest.h>

#include "host/web/screen_text.h"

namespace kpg {
namespace {

// An 80 x 25 text screen (43 rows for more lines) with `lines` written
// from row 1, column 1.
ShownScreen screen_with(const std::vector<std::string>& lines) {
  ShownScreen screen;
  // Lines may have at most 80 characters and number at most 43, since the copy below checks
  // neither. The 42 lines of the details page get 43 rows, so 3440 cells.
  screen.rows = lines.size() > 25 ? 43 : 25;
  screen.cells.assign(static_cast<std::size_t>(80 * screen.rows), TextCell{});
  for (std::size_t row = 0; row < lines.size(); ++row)
    for (std::size_t column = 0; column < lines[row].size(); ++column)
      screen.cells[row * 80 + column].character = static_cast<std::uint8_t>(lines[row][column]);
  return screen;
}

TEST(ScreenTextTest, RowsAsUnicodeWithoutTrailingBlanks) {
  // The explicit length 9 keeps the zero byte in the string, where a plain literal would end.
  // Bytes 0xFF and 0x00 both read as blanks, hence two before the x. The empty second row stays as
  // an empty line because text follows it, while the blank rows below the fourth leave nothing.
  ShownScreen screen = screen_with({"  Title   ", "", std::string("\x10 Park\xff\x00x", 9), "\xc4\xb3\x01"});
  EXPECT_EQ("  Title\n\n\u25BA Park  x\n\u2500\u2502\u263A", screen_text(screen));
  EXPECT_EQ("", screen_text(screen_with({})));
}

// The 320 x 200 graphics screen with the dot's colour at (x, y) and, in
// its printed text, `printed` on row 1.
ShownScreen map_with_dot(int x, int y, const std::string& printed = {}) {
  ShownScreen screen;
  screen.mode = kGraphicsMode;
  screen.pixels.assign(320 * 200, 1);
  // A negative x means no dot, and y is then unused. The dot at (10, 10) is pixel 10 * 320 + 10 =
  // 3210.
  if (x >= 0) screen.pixels[static_cast<std::size_t>(y * 320 + x)] = 255;
  GraphicsScreen::PrintedText text{};
  for (std::size_t i = 0; i < printed.size(); ++i) {
    text[i] = {true, static_cast<std::uint8_t>(printed[i]), 255};
    // Draws the left edge of each character's 8 x 8 cell in the dot's own colour, so that the
    // picture holds pixels that a plain search for 255 would take for the dot.
    for (int dy = 0; dy < 8; ++dy) screen.pixels[static_cast<std::size_t>(dy * 320) + i * 8] = 255;
  }
  put_printed_text(screen, text);
  return screen;
}

TEST(ScreenTextTest, TheMapSaysWhereItsDotIsAndWhatIsPrintedOnIt) {
  const struct {
    int x, y;
    std::string words;
  } places[] = {{10, 10, "the north-west"}, {160, 10, "the north"}, {300, 20, "the north-east"}, {20, 100, "the west"},
                {160, 100, "the centre"}, {310, 100, "the east"}, {5, 190, "the south-west"}, {160, 199, "the south"},
                {319, 199, "the south-east"}};
  // The words are checked alone and then inside the sentence for the whole picture, which also
  // needs the dot to be found among the pixels.
  for (const auto& place : places) {
    EXPECT_EQ(place.words, place_in_words(place.x, place.y)) << place.x << "," << place.y;
    EXPECT_EQ("A picture: the map of the province, a red dot in " + place.words + ".",
              screen_text(map_with_dot(place.x, place.y)));
  }
  // Text printed in the dot's colour is text, not the dot.
  EXPECT_EQ("A picture: the map of the province.\nUpdating", screen_text(map_with_dot(-1, 0, "Updating")));
}

TEST(ScreenTextTest, EachScreenIsAnnouncedOnceInItsOwnWords) {
  Announcer announcer;
  ShownScreen title = screen_with({"  Parks Guide", "", "Press H for help or any other key to start."});
  EXPECT_EQ("Parks Guide Press H for help or any other key to start.", announcer.at_wait(title));
  EXPECT_EQ("", announcer.at_wait(title)) << "a second wait on the same screen";

  ShownScreen list = screen_with({"\x10Kelvary Lake      North Arm", " Lost Bay"});
  // The cursor is row, then column: the K right after the pointer sign. Only the pointed park is
  // announced, without the sign and without North Arm from the other column.
  list.cursor = {1, 2};
  EXPECT_EQ("Kelvary Lake", announcer.at_wait(list));
  list.cursor = {2, 2};
  // The pointer sign, 16, moves from cell 0 to cell 80, the first of row 2, along with the cursor.
  list.cells[0].character = ' ';
  list.cells[80].character = 16;
  EXPECT_EQ("Lost Bay", announcer.at_wait(list));

  std::vector<std::string> page_rows(42);
  page_rows[0] = "                 Lost Bay";
  page_rows[3] = "  Campsites:            Yes";
  page_rows[5] = "  Swimming:             No";
  page_rows[7] = "  Boat launch:          Yes";
  page_rows[34] = "Classification: Wilderness Park";
  page_rows[41] = "Press <M> for a map, or any other key for list of parks.";
  ShownScreen details = screen_with(page_rows);
  // Services answered No are left out, the classification loses its label, and the prompt is
  // reworded without its angle brackets.
  EXPECT_EQ("Lost Bay. Wilderness Park. Services: Campsites, Boat launch. Press M for a map, or any other key for the list of parks.",
            announcer.at_wait(details));
  // The map itself holds no park name: Lost Bay is remembered from the details page just before.
  EXPECT_EQ("Map of the province: Lost Bay marked in the south-east.", announcer.at_wait(map_with_dot(300, 180)));
  EXPECT_EQ("Park is located in Caldoren.", announcer.at_wait(screen_with({"Park is located in Caldoren."})));

  ShownScreen entry = screen_with({"1: Campsites", "", "Enter search criteria: 1"});
  // The prompt and its digit take 24 characters, so column 25 is where the next digit would go.
  entry.cursor = {3, 25};
  EXPECT_EQ("1: Campsites Enter search criteria: 1", announcer.at_wait(entry));
  // While the search runs, the parks it looks at are not announced.
  EXPECT_EQ("", announcer.at_wait(screen_with({"Lost Bay", "Kelvary Lake"})));
  // The letters behind the prompt stand for the rest of a longer row; they must neither hide the
  // prompt nor be spoken.
  EXPECT_EQ("2 parks found: Lost Bay, North Arm. Press any key.",
            announcer.at_wait(screen_with({"Lost Bay", "North Arm", "Press any key.ake"})));
  EXPECT_EQ("Lost Bay", announcer.at_wait(list)) << "the list again after the search";

  const ShownScreen report = map_with_dot(-1, 0, "File not found in line 1 of module KSTVPK20 at address 0000:0001 Hit any key");
  ShownScreen reported = report;
  // The report's line, a blank row, then its prompt, as the console writes them.
  std::vector<std::string> report_rows = {"File not found in line 1 of module KSTVP", "K20 at address 0000:0001", "",
                                          "Hit any key to return to system"};
  GraphicsScreen::PrintedText text{};
  for (std::size_t row = 0; row < report_rows.size(); ++row)
    for (std::size_t column = 0; column < report_rows[row].size(); ++column)
      text[row * 40 + column] = {true, static_cast<std::uint8_t>(report_rows[row][column]), 15};
  put_printed_text(reported, text);
  EXPECT_EQ("File not found in line 1 of module KSTVPK20 at address 0000:0001. Press any key.", announcer.at_wait(reported));
}

TEST(ScreenTextTest, TheTouchControlsKnowTheNumberEntryAndAnyKey) {
  ShownScreen entry = screen_with({"1: Campsites", "", "Enter search criteria: 15"});
  entry.cursor = {3, 26};
  EXPECT_TRUE(screen_asks(entry).number);
  EXPECT_FALSE(screen_asks(entry).any_key);
  entry.cursor = {1, 1};
  EXPECT_FALSE(screen_asks(entry).number) << "the prompt left on the screen, the entry closed";
  EXPECT_TRUE(screen_asks(screen_with({"Press any key."})).any_key);
  EXPECT_TRUE(screen_asks(screen_with({"Press <M> for a map, or any other key for list of parks."})).any_key);
  EXPECT_FALSE(screen_asks(screen_with({"\x10Kelvary Lake"})).any_key);
  // No prompt is printed on this map, yet it counts as waiting for any key.
  EXPECT_TRUE(screen_asks(map_with_dot(1, 1)).any_key);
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
  // The same screen serves all cases; only the cursor moves. Two blanks end a place's text, so the
  // right column stops before its last word, and column 30 of row 1 lies beyond the 11 characters
  // written there.
  for (const Case& c : cases) {
    screen.cursor.row = c.row;
    screen.cursor.column = c.column;
    EXPECT_EQ(c.pointed, pointed_text(screen)) << c.name;
  }
}

}  // namespace
}  // namespace kpg
