// The console's printing, line-end, scroll, page and colour rules.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "host/headless/headless_host.h"
#include "tests/support/error_of.h"

namespace kpg {
namespace {

using testing::error_of;

// Google Test builds a new fixture for each test, so a test starts with its own host and console
// and nothing printed, scrolled or coloured by another test carries over.
class PrintingTest : public ::testing::Test {
 protected:
  // With 43 rows the window that scrolls is rows 1 to 42, and row 43 stands outside it. The row
  // numbers expected in the tests below depend on this size.
  void SetUp() override { console.set_text_size(80, 43); }

  // Gives the row without its trailing blanks. For a blank row find_last_not_of returns npos, and
  // npos + 1 wraps to 0, so the result is "" and not an error. A test therefore cannot tell
  // printed trailing blanks from untouched cells with this helper and must look at the cell
  // itself.
  std::string row(int page, int row_number) const {
    std::string text;
    for (int column = 1; column <= 80; ++column)
      text += static_cast<char>(console.text().page(page).cell(row_number, column).character);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::string row(int row_number) const { return row(console.text().active_page(), row_number); }
  TextCursor cursor() const { return console.cursor(); }

  // Must stay above the console, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  HeadlessHost host;
  Console console{host};
};

TEST_F(PrintingTest, FullWidthLineLeavesNoEmptyRow) {
  // The 80th character leaves the cursor waiting at column 81 of row 1. The line end then goes to
  // row 2; had the wrap been made at once, it would have gone on to row 3.
  console.print_line(std::string(80, 'x'));
  EXPECT_EQ(cursor(), (TextCursor{2, 1}));
  console.print_line("next");
  EXPECT_EQ(row(2), "next");
}

TEST_F(PrintingTest, FitRuleMovesATextThatDoesNotFitToTheNextRow) {
  // Columns 70 to 80 hold 11 characters, so the 20 move as a whole and row 1 stays blank.
  console.move_cursor(1, 70);
  console.print_text(std::string(20, 'a'));
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), std::string(20, 'a'));

  // From column 1 the same kind of text wraps after column 80 instead.
  console.move_cursor(5, 1);
  console.print_text(std::string(85, 'b'));
  EXPECT_EQ(row(5), std::string(80, 'b'));
  EXPECT_EQ(row(6), "bbbbb");

  // An empty text never moves, even at the pending-wrap column.
  console.move_cursor(10, 80);
  // The z fills column 80 and leaves the cursor at 81. The wrap waits for a further character,
  // which an empty text does not bring.
  console.print_text("z");
  console.print_text("");
  EXPECT_EQ(cursor(), (TextCursor{10, 81}));
}

TEST_F(PrintingTest, LineEndOnTheWindowsBottomRowScrollsOnlyTheWindowOfTheActivePage) {
  console.move_cursor(1, 1);
  console.print_text("top");
  console.move_cursor(43, 1);
  console.print_text("bottom row");
  // Page 1 gets a text of its own so that the scroll on page 0 can be shown to leave it alone.
  console.set_pages(1, 1);
  console.print_text("page one");
  console.set_pages(0, 0);
  console.move_cursor(42, 1);
  console.print_text("last window row");
  // An empty line is just a line end. On row 42 it moves rows 1 to 42 up by one, so the text there
  // lands on row 41 and the cursor stays on the emptied row 42.
  console.print_line("");
  EXPECT_EQ(row(1), "");  // "top" scrolled off
  EXPECT_EQ(row(41), "last window row");
  EXPECT_EQ(row(42), "");
  EXPECT_EQ(row(43), "bottom row");
  EXPECT_EQ(row(1, 1), "page one");
  EXPECT_EQ(cursor(), (TextCursor{42, 1}));
}

TEST_F(PrintingTest, LastRowIsReachableButALineEndThereScrolls) {
  console.move_cursor(2, 1);
  console.print_text("second");
  console.move_cursor(43, 1);
  // The x stays on row 43 while the window above scrolls, which takes "second" from row 2 to row
  // 1. The cursor comes back into the window, on row 42.
  console.print_line("x");
  EXPECT_EQ(cursor(), (TextCursor{42, 1}));
  EXPECT_EQ(row(1), "second");
  EXPECT_EQ(row(43), "x");
  EXPECT_EQ(error_of([&] { console.move_cursor(44, 1); }), kIllegalFunctionCall);
  // Column 81 is reached by printing up to the edge, but it cannot be asked for.
  EXPECT_EQ(error_of([&] { console.move_cursor(1, 81); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { console.move_cursor(0); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { console.move_cursor(256, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(cursor(), (TextCursor{42, 1})) << "a failed move changes nothing";
}

TEST_F(PrintingTest, MoveToARowKeepsThePendingWrapColumn) {
  // Ten characters from column 71 end in column 80, so the cursor waits at 81. Moving by row alone
  // keeps that 81, and the w wraps from row 10 to row 11 without touching column 80.
  console.move_cursor(3, 71);
  console.print_text("0123456789");  // ends in column 80
  console.move_cursor(10);
  console.print_text("w");
  EXPECT_EQ(row(11), "w");
  EXPECT_EQ(console.text().active().cell(10, 80).character, ' ');
}

TEST_F(PrintingTest, CursorRowIsTheRowOfTheNextCharacter) {
  console.move_cursor(5, 1);
  console.print_line("abc");
  EXPECT_EQ(console.cursor_row(), 6);
  // A character in column 80 puts the next one on the following row, so row 7 reports 8. On row 42
  // the wrap would scroll the window instead, and the answer stays 42.
  console.move_cursor(7, 80);
  console.print_text("x");
  EXPECT_EQ(console.cursor_row(), 8);
  console.move_cursor(42, 80);
  console.print_text("x");
  EXPECT_EQ(console.cursor_row(), 42);
}

TEST_F(PrintingTest, ControlCodes) {
  struct Case {
    std::string text;
    std::string row1;
    TextCursor cursor;
  };
  // Tab stops are 8 columns apart: after "a" the tab goes to column 9, and from column 9 it goes
  // on to 17. The literals are split after the hex escapes because a following hex digit would
  // join the escape, as the b after \x07 would.
  const Case cases[] = {
      {"a\tb", "a       b", {1, 10}},
      {"\t", "", {1, 9}},
      {"12345678\t", "12345678", {1, 17}},
      {"ab\x1d\x1dX", "Xb", {1, 2}},    // left twice
      {"ab\x1c" "X", "ab X", {1, 5}},     // right
      {"ab\x1f" "X", "ab", {2, 4}},      // down
      {"ab\x1e" "X", "abX", {1, 4}},     // up is not made on the top row
      {"abc\x0b" "X", "Xbc", {1, 2}},    // home
      {"a\x07" "b", "ab", {1, 3}},       // the bell writes nothing
  };
  for (const Case& c : cases) {
    // Blanks the row and brings the cursor home, so the expected positions count from row 1,
    // column 1 in each case.
    console.clear_screen();
    console.print_text(c.text);
    EXPECT_EQ(row(1), c.row1) << ::testing::PrintToString(c.text);
    EXPECT_EQ(cursor(), c.cursor) << ::testing::PrintToString(c.text);
  }
  // The count runs over the whole table, in which one case holds the bell code.
  EXPECT_EQ(host.bells().size(), 1u);
}

TEST_F(PrintingTest, FormFeedClearsTheWindowButNotTheLastRow) {
  console.move_cursor(43, 1);
  console.print_text("kept");
  console.move_cursor(5, 1);
  // The form feed acts in the middle of printing: rows 1 to 42, the word just printed among them,
  // are blanked and the cursor goes home.
  console.print_text("gone\x0c");
  EXPECT_EQ(row(5), "");
  EXPECT_EQ(row(43), "kept");
  EXPECT_EQ(cursor(), (TextCursor{1, 1}));
}

TEST_F(PrintingTest, ColoursMakeTheAttributeByte) {
  struct Case {
    int foreground, background;  // background -1: not given
    std::uint8_t attribute;
  };
  // The order matters, since a case without a background keeps the one before it: 9 after 7 on 0
  // gives 0x09, and the second 31 still stands on 4. Foreground 31 is 15 plus the blink bit, so on
  // 4 it makes 0x80 + 0x40 + 0x0F = 0xCF. Background 9 loses its high bit and counts as 1, giving
  // 0x1F.
  const Case cases[] = {{7, 0, 0x07}, {9, -1, 0x09}, {4, 7, 0x74}, {31, 4, 0xCF}, {31, -1, 0xCF}, {15, 9, 0x1F}};
  for (const Case& c : cases) {
    if (c.background < 0) {
      console.set_color(c.foreground);
    } else {
      console.set_color(c.foreground, c.background);
    }
    console.move_cursor(1, 1);
    console.print_text("x");
    EXPECT_EQ(console.text().active().cell(1, 1).attribute, c.attribute) << c.foreground << " on " << c.background;
  }
  // Sets known colours before the refused calls; the y printed after them shows that neither
  // changed anything.
  console.set_color(7, 0);
  EXPECT_EQ(error_of([&] { console.set_color(32); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { console.set_color(7, 16); }), kIllegalFunctionCall);
  console.print_text("y");
  EXPECT_EQ(console.text().active().cell(1, 2).attribute, 0x07) << "a failed call keeps the colours";
}

TEST_F(PrintingTest, ClearingUsesTheCurrentAttribute) {
  console.set_color(31, 4);
  // Unlike the form feed, this clears row 43 too, as the attribute of the last cell shows.
  console.clear_screen();
  EXPECT_EQ(console.text().active().cell(43, 80), (TextCell{' ', 0xCF}));
}

TEST_F(PrintingTest, PagesKeepTheirContentsAndCursorsAndResetTheColours) {
  console.print_text("list");
  console.set_color(9);
  // Page 3 has its own cursor, still at home, while page 0 keeps column 5 after "list". Coming
  // back restores that cursor but not the colours, which each change of page sets to 7 on 0.
  console.set_pages(3, 3);
  EXPECT_EQ(cursor(), (TextCursor{1, 1}));
  console.print_line("search");
  EXPECT_EQ(console.text().active().cell(1, 1).attribute, 0x07) << "the change of page reset the colours";
  console.set_color(31, 4);
  console.set_pages(0, 0);
  EXPECT_EQ(cursor(), (TextCursor{1, 5}));
  EXPECT_EQ(row(0, 1), "list");
  EXPECT_EQ(row(3, 1), "search");
  console.print_text("!");
  EXPECT_EQ(console.text().active().cell(1, 5).attribute, 0x07);
  // With 43 rows page 3 is accepted and page 4 refused.
  EXPECT_EQ(error_of([&] { console.set_pages(4, 4); }), kIllegalFunctionCall);
}

TEST_F(PrintingTest, SettingTheSizeClearsEveryPageAndStoresTheUnderline) {
  console.set_pages(2, 2);
  console.print_text("gone");
  console.hide_cursor();
  console.set_color(4, 7);
  console.set_text_size(80, 25);
  EXPECT_EQ(console.text().active_page(), 0);
  EXPECT_EQ(console.text().page_count(), 8);
  EXPECT_EQ(row(2, 1), "");
  EXPECT_EQ(console.cursor_start_line(), 7);
  EXPECT_EQ(console.cursor_stop_line(), 7);
  EXPECT_FALSE(console.cursor_visible());
  console.print_text("c");
  EXPECT_EQ(console.text().active().cell(1, 1).attribute, 0x74) << "the size keeps the colours";
}

// The refusal has to come before any clearing. Setting a size blanks the pages, so a check made
// too late would lose the text already on the screen.
TEST(DisplayCheck, FortyThreeRowsWithoutTheDisplayForThemFailsAndChangesNothing) {
  HeadlessHost host(/*can_show_43_rows=*/false);
  Console console(host);
  console.set_text_size(80, 25);
  console.print_text("as it was");
  try {
    console.set_text_size(80, 43);
    FAIL() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), kIllegalFunctionCall);
  }
  EXPECT_EQ(console.text().rows(), 25);
  EXPECT_EQ(console.text().active().cell(1, 1).character, 'a');
}

// The console remembers the first success. Going back to 43 rows then works even though the host
// would now refuse them.
TEST(DisplayCheck, OnceFortyThreeRowsWereShownTheyAreNotAskedForAgain) {
  HeadlessHost host;
  Console console(host);
  console.set_text_size(80, 43);
  console.set_text_size(80, 25);
  host.set_can_show_43_rows(false);  // a terminal made smaller meanwhile
  console.set_text_size(80, 43);
  EXPECT_EQ(console.text().rows(), 43);
}

// The blank stands where a minus sign would. The last case is the lowest 16-bit value, whose
// magnitude does not fit a signed 16-bit integer.
TEST(NumberToText, LeadingBlankForNonNegative) {
  EXPECT_EQ(number_to_text(0), " 0");
  EXPECT_EQ(number_to_text(84), " 84");
  EXPECT_EQ(number_to_text(-1), "-1");
  EXPECT_EQ(number_to_text(-32768), "-32768");
}

}  // namespace
}  // namespace kpg
