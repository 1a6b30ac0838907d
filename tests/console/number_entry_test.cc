// The number entry: the line editor's keys, the conversion of the line and
// the messages that ask again, the prompt, the cursor while typing, and the
// break keys.
#include "console/number_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "host/headless/headless_host.h"
#include "tests/support/page_text.h"

namespace kpg {
namespace {

class NumberEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { console.set_text_size(80, 43); }

  /// Types `keys` and runs one entry with the prompt "? ".
  std::int16_t enter(const std::string& keys) {
    host.type(keys);
    return input_number(console, "? ");
  }
  std::string row(int row_number) const { return testing::page_row_text(console.text().active(), row_number); }

  HeadlessHost host;
  Console console{host};
};

TEST_F(NumberEntryTest, LineEditorKeys) {
  struct Case {
    const char* keys;
    std::string shown;  // row 1 after Enter
    int value;
    std::size_t bells;
  };
  const std::string eight(8, ' ');
  const Case cases[] = {
      {"123<ret>", "? 123", 123, 0},
      // Overwrite by default, insert after Ins, overwrite again after a second Ins.
      {"123<left><left>9<ret>", "? 193", 193, 0},
      {"123<left><left><ins>9<ret>", "? 1923", 1923, 0},
      {"123<home><ins><ins>9<ret>", "? 923", 923, 0},
      // Backspace: the character before the position; at the start, the one at it.
      {"1234<left><backspace><ret>", "? 124", 124, 0},
      {"1234<backspace><ret>", "? 123", 123, 0},
      {"1234<home><backspace><ret>", "? 234", 234, 0},
      {"<backspace>5<ret>", "? 5", 5, 0},
      {"1234<left><left><del><ret>", "? 124", 124, 0},
      {"12<del><ret>", "? 12", 12, 0},
      {"<left>12<ret>", "? 12", 12, 0},
      {"12<home><right>3<ret>", "? 13", 13, 0},
      // Right at the end adds a blank.
      {"1<right>2<ret>", "? 1 2", 12, 0},
      {"1<right><right><left>2<ret>", "? 1 2", 12, 0},
      // Words are runs of non-blanks.
      {"1 2 3<c-left>9<ret>", "? 1 2 9", 129, 0},
      {"1 2 3<c-left><c-left>9<ret>", "? 1 9 3", 193, 0},
      {"12 34<left><c-left>9<ret>", "? 12 94", 1294, 0},
      {"1  23<c-left><c-left>9<ret>", "? 9  23", 923, 0},
      {"12<c-left><c-left>9<ret>", "? 92", 92, 0},
      {"1 2 3<home><c-right>9<ret>", "? 1 9 3", 193, 0},
      {"12 34<home><right><c-right>9<ret>", "? 12 94", 1294, 0},
      {"1 2<home><c-right><c-right>9<ret>", "? 1 29", 129, 0},
      {"123<home>9<ret>", "? 923", 923, 0},
      {"123<home><end>4<ret>", "? 1234", 1234, 0},
      {"1234<left><left><c-end><ret>", "? 12", 12, 0},
      {"1234<home><c-end>5<ret>", "? 5", 5, 0},
      {"1234<esc>56<ret>", "? 56", 56, 0},
      {"1234<left><left><esc>5<ret>", "? 5", 5, 0},
      // Tab types blanks up to the next multiple of 8 from the line's start.
      {"1<tab>2<ret>", "? 1       2", 12, 0},
      {"<tab>1<ret>", "? " + eight + "1", 1, 0},
      {"1234567<home><tab>9<ret>", "? " + eight + "9", 9, 0},
      {"12<home><ins><tab><ret>", "? " + eight + "12", 12, 0},
      // Keys without a character ring the bell; the function keys do nothing.
      {"1<up>2<down><a-x>3<ret>", "? 123", 123, 3},
      {"1<pageup><a-5><c-a>2<ret>", "? 12", 12, 3},
      {"1<f1><f10><f11><f12><s-f1><c-f2><a-f10><s-f11><c-f12><a-f12>2<ret>", "? 12", 12, 0},
  };
  for (const Case& c : cases) {
    HeadlessHost case_host;
    Console case_console(case_host);
    case_console.set_text_size(80, 43);
    case_host.type(c.keys);
    EXPECT_EQ(input_number(case_console, "? "), c.value) << c.keys;
    EXPECT_EQ(testing::page_row_text(case_console.text().active(), 1), c.shown) << c.keys;
    EXPECT_EQ(case_host.bells().size(), c.bells) << c.keys;
    EXPECT_EQ(case_console.cursor(), (TextCursor{2, 1})) << c.keys;
  }
}

TEST_F(NumberEntryTest, InsertModeIsOffAgainOnTheNextLine) {
  EXPECT_EQ(enter("<ins>x<ret>12<home>3<ret>"), 32);
  EXPECT_EQ(row(4), "? 32");
}

TEST_F(NumberEntryTest, TheLineHoldsTwoHundredFiftyFiveCharacters) {
  // 254 blanks and a 7: a full line. A further character, Right at the end
  // and an insertion only ring the bell.
  EXPECT_EQ(enter(std::string(254, ' ') + "78<right><home><ins>9<ret>"), 7);
  EXPECT_EQ(host.bells().size(), 3u);
  // "? " and 255 characters: three full rows and 17 cells of the fourth.
  EXPECT_EQ(row(1), "?");
  EXPECT_EQ(row(4), std::string(16, ' ') + "7");
  EXPECT_EQ(console.cursor(), (TextCursor{5, 1}));
}

TEST_F(NumberEntryTest, EditsRedrawTheRestOfAWrappedLineAndBlankTheFreedCells) {
  // "? " and 81 characters: index 77 is the last cell of row 1.
  const std::string line = "1" + std::string(78, ' ') + "23";
  EXPECT_EQ(enter(line + "<home><del><ret>"), 23);
  EXPECT_EQ(row(1), "?");
  EXPECT_EQ(row(2), "23");

  EXPECT_EQ(enter(line + "<home><ins>4<ret>"), 4123);
  EXPECT_EQ(row(3), "? 41");
  EXPECT_EQ(row(4), "  23");
}

TEST_F(NumberEntryTest, ConversionOfTheLine) {
  struct Case {
    const char* entry;
    int value;
  };
  const Case cases[] = {
      {" 12 ", 12}, {"1 2", 12},   {"2.5", 2},         {"3.5", 4},          {"&H1F", 31}, {"", 0},
      {"   ", 0},   {"-5", -5},    {"32767", 32767},   {"-32768", -32768},  {"&HFFFF", -1},
  };
  for (const Case& c : cases) {
    HeadlessHost case_host;
    Console case_console(case_host);
    case_console.set_text_size(80, 43);
    case_host.type(std::string(c.entry) + "<ret>");
    EXPECT_EQ(input_number(case_console, "? "), c.value) << '"' << c.entry << '"';
    // Valid at once: nothing printed below the entry.
    EXPECT_EQ(case_console.cursor(), (TextCursor{2, 1})) << c.entry;
    EXPECT_EQ(testing::page_row_text(case_console.text().active(), 2), "") << c.entry;
  }
}

TEST_F(NumberEntryTest, InvalidEntriesShowTheirMessagesBelowAnUntouchedRowAndAskAgain) {
  struct Case {
    const char* entry;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"abc", {"Redo from start"}},
      {"12a", {"Redo from start"}},
      {"1,2", {"Redo from start"}},
      {"-", {"Redo from start"}},
      {"40000", {"Overflow", "Redo from start"}},
      {"-32769", {"Overflow", "Redo from start"}},
      {"1.5%", {"Type mismatch", "Redo from start"}},
  };
  for (const Case& c : cases) {
    HeadlessHost case_host;
    Console case_console(case_host);
    case_console.set_text_size(80, 43);
    case_host.type(std::string(c.entry) + "<ret>5<ret>");
    EXPECT_EQ(input_number(case_console, "? "), 5) << c.entry;
    const TextPage& page = case_console.text().active();
    EXPECT_EQ(testing::page_row_text(page, 1), std::string("? ") + c.entry);
    EXPECT_EQ(testing::page_row_text(page, 2), "") << c.entry;
    int next = 3;
    for (const std::string& message : c.messages) EXPECT_EQ(testing::page_row_text(page, next++), message) << c.entry;
    EXPECT_EQ(testing::page_row_text(page, next), "? 5") << c.entry;
    EXPECT_EQ(testing::page_row_text(page, next + 1), "") << c.entry;
  }
}

TEST_F(NumberEntryTest, MessagesScrollTheWindowAtItsBottomRow) {
  console.move_cursor(43, 1);
  console.print_text("last row");
  console.move_cursor(42, 1);
  EXPECT_EQ(enter("abc<ret>5<ret>"), 5);
  EXPECT_EQ(row(38), "? abc");
  EXPECT_EQ(row(39), "");
  EXPECT_EQ(row(40), "Redo from start");
  EXPECT_EQ(row(41), "? 5");
  EXPECT_EQ(row(42), "");
  EXPECT_EQ(row(43), "last row");
  EXPECT_EQ(console.cursor(), (TextCursor{42, 1}));
}

TEST_F(NumberEntryTest, ALineThatWrapsOnTheBottomRowMovesUpWithTheWindow) {
  // The line wraps after its 78th character and scrolls the window; Home
  // must then find its start one row higher.
  console.move_cursor(42, 1);
  EXPECT_EQ(enter("1" + std::string(85, ' ') + "2<home>3<ret>"), 32);
  EXPECT_EQ(row(40), "? 3");
  EXPECT_EQ(row(41), std::string(8, ' ') + "2");
  EXPECT_EQ(row(42), "");
}

TEST_F(NumberEntryTest, ThePromptIsPrintedExactlyAndWithoutTheFitRule) {
  host.type("12<ret>");
  EXPECT_EQ(input_number(console, "Enter search criteria: "), 12);
  EXPECT_EQ(row(1), "Enter search criteria: 12");
  EXPECT_EQ(console.text().active().cell(1, 24).character, '1');

  // A prompt longer than the rest of the row starts where the cursor is
  // and wraps, rather than moving to the next row first.
  console.move_cursor(5, 70);
  host.type("7<ret>");
  EXPECT_EQ(input_number(console, "Enter search criteria: "), 7);
  EXPECT_EQ(row(5), std::string(69, ' ') + "Enter searc");
  EXPECT_EQ(row(6), "h criteria: 7");

  // A prompt that ends in the last column: typing starts on the next row,
  // and Enter leaves no empty row.
  console.move_cursor(10, 58);
  host.type("9<ret>");
  EXPECT_EQ(input_number(console, "Enter search criteria: "), 9);
  EXPECT_EQ(row(10).substr(57), "Enter search criteria:");
  EXPECT_EQ(row(11), "9");
  EXPECT_EQ(console.cursor(), (TextCursor{12, 1}));
}

TEST_F(NumberEntryTest, TheEchoUsesTheCurrentAttribute) {
  console.set_color(14, 1);
  EXPECT_EQ(enter("12<ret>"), 12);
  for (int column = 1; column <= 4; ++column) EXPECT_EQ(console.text().active().cell(1, column).attribute, 0x1E);
}

TEST(NumberEntryCursor, ShownAtTheEditingPositionWithTheStoredShape) {
  struct Case {
    bool hidden;       // the loading screen's hide_cursor before the entry
    const char* keys;  // typed before the frame that is looked at
    int start_line, stop_line, column;
  };
  const Case cases[] = {
      {true, "1", 31, 31, 4},          // below the cell: nothing shows
      {true, "<ins>1", 4, 31, 4},      // a lower half block
      {true, "<ins><ins>1", 31, 31, 4},
      {false, "1", 7, 7, 4},           // the underline set with the size
      {false, "<ins>1", 4, 7, 4},
      {false, "123<left><left>", 7, 7, 4},
  };
  for (const Case& c : cases) {
    HeadlessHost host;
    Console console(host);
    console.set_text_size(80, 43);
    if (c.hidden) console.hide_cursor();
    host.type(c.keys);
    host.type("<ret>");
    input_number(console, "? ");
    // The last frame is the one shown while Enter was awaited.
    const auto& cursor = host.last_frame().cursor;
    EXPECT_TRUE(cursor.visible) << c.keys;
    EXPECT_EQ(cursor.start_line, c.start_line) << c.keys;
    EXPECT_EQ(cursor.stop_line, c.stop_line) << c.keys;
    EXPECT_EQ(cursor.row, 1) << c.keys;
    EXPECT_EQ(cursor.column, c.column) << c.keys;
    // After the entry the visible flag decides again.
    EXPECT_EQ(console.view().cursor.visible, !c.hidden) << c.keys;
    EXPECT_EQ(console.view().cursor.start_line, c.hidden ? 31 : 7) << c.keys;
  }
}

TEST(NumberEntryCursor, AtTheEndOfALineThatFillsARowItGoesToTheNextRowButNotBelowTheWindow) {
  struct Case {
    int row;  // where the prompt "? " starts; 78 characters then fill that row
    int cursor_row, cursor_column;
  };
  const Case cases[] = {{20, 21, 1}, {42, 42, 80}};
  for (const Case& c : cases) {
    HeadlessHost host;
    Console console(host);
    console.set_text_size(80, 43);
    console.move_cursor(c.row, 1);
    host.type("1" + std::string(77, ' ') + "<ret>");
    EXPECT_EQ(input_number(console, "? "), 1);
    EXPECT_EQ(host.last_frame().cursor.row, c.cursor_row) << c.row;
    EXPECT_EQ(host.last_frame().cursor.column, c.cursor_column) << c.row;
    // Either way Enter leaves no empty row under the full one.
    EXPECT_EQ(testing::page_row_text(console.text().active(), console.cursor().row - 1), "? 1") << c.row;
  }
}

TEST(NumberEntryBreak, CtrlCAndCtrlBreakEndTheRunWithBreakAtTheCursor) {
  for (const char* key : {"<c-c>", "<break>"}) {
    HeadlessHost host;
    Console console(host);
    console.set_text_size(80, 43);
    host.type(std::string("12") + key + "x");  // x answers "Hit any key"
    try {
      input_number(console, "? ");
      ADD_FAILURE() << key << ": the entry returned";
    } catch (const ProgramEnd& end) {
      EXPECT_NE(end.status, 0) << key;
      EXPECT_EQ(end.message, "*Break*") << key;
    }
    EXPECT_FALSE(host.script_exhausted()) << key;
    // The frame shown while the report waited for its key.
    const HeadlessHost::Frame* report = nullptr;
    for (const auto& frame : host.frames())
      if (frame.rows == 43 && frame.row_text(2) == "Hit any key to return to system") report = &frame;
    ASSERT_NE(report, nullptr) << key;
    EXPECT_EQ(report->row_text(1), "? 12*Break*") << key;
  }
}

}  // namespace
}  // namespace kpg
