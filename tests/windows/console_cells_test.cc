// What the Windows console host writes in the console's cells: the PC's
// attributes in the console's bits, the cursor's size, and the graphics
// screen as half blocks in the console's own colours.
#include "host/windows/console_cells.h"

#include <gtest/gtest.h>

#include "graphics/graphics_screen.h"

namespace kpg {
namespace {

// The console's attribute bits, as the system's header names them.
constexpr std::uint16_t kForegroundBlue = 0x01, kForegroundGreen = 0x02, kForegroundRed = 0x04,
                        kForegroundIntensity = 0x08, kBackgroundBlue = 0x10, kBackgroundGreen = 0x20,
                        kBackgroundRed = 0x40, kBackgroundIntensity = 0x80;

TEST(ConsoleCellsTest, PcAttributesInTheConsolesBitsWithBlinkAsItsOffPhase) {
  struct Case {
    std::uint8_t pc;
    std::uint16_t shown;
    std::uint16_t blink_off;
  };
  const Case cases[] = {
      {0x07, kForegroundRed | kForegroundGreen | kForegroundBlue, kForegroundRed | kForegroundGreen | kForegroundBlue},
      // Bright white on blue.
      {0x1F, kForegroundRed | kForegroundGreen | kForegroundBlue | kForegroundIntensity | kBackgroundBlue,
       kForegroundRed | kForegroundGreen | kForegroundBlue | kForegroundIntensity | kBackgroundBlue},
      // Red on cyan, brown on black.
      {0x34, kForegroundRed | kBackgroundGreen | kBackgroundBlue, kForegroundRed | kBackgroundGreen | kBackgroundBlue},
      {0x06, kForegroundRed | kForegroundGreen, kForegroundRed | kForegroundGreen},
      // Blinking yellow on blue: yellow, and in the off phase blue on blue;
      // never the console's bright background, which the blink bit is there.
      {0x9E, kForegroundRed | kForegroundGreen | kForegroundIntensity | kBackgroundBlue,
       kForegroundBlue | kBackgroundBlue},
      // Blinking black on light grey: grey on grey when off.
      {0xF0, kBackgroundRed | kBackgroundGreen | kBackgroundBlue,
       kForegroundRed | kForegroundGreen | kForegroundBlue | kBackgroundRed | kBackgroundGreen | kBackgroundBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pc));
    EXPECT_EQ(c.shown, console_attributes(c.pc));
    EXPECT_EQ(c.blink_off, console_attributes(c.pc, true));
    EXPECT_EQ(0, console_attributes(c.pc) & kBackgroundIntensity);
  }
  EXPECT_EQ((ConsoleCell{u'\u25BA', 0x1E}), console_cell({0x10, 0x1E}));
  EXPECT_EQ((ConsoleCell{u' ', 0x07}), console_cell({0x00, 0x07}));
  EXPECT_EQ((ConsoleCell{u'\u2592', 0x07}), console_cell({0xB1, 0x07}));
}

TEST(ConsoleCellsTest, ThePaletteAskedForIsThePcsSixteenColours) {
  const ConsolePalette palette = pc_palette();
  EXPECT_EQ((Rgb8{0x00, 0x00, 0xAA}), palette[1]);
  EXPECT_EQ((Rgb8{0xAA, 0x55, 0x00}), palette[6]);
  EXPECT_EQ((Rgb8{0x55, 0x55, 0x55}), palette[8]);
  EXPECT_EQ((Rgb8{0xFF, 0xFF, 0x55}), palette[14]);
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(colour, nearest_console_colour(palette[colour], palette));
}

TEST(ConsoleCellsTest, CursorSizeIsThePartOfTheCellFromItsFirstScanLineDown) {
  struct Case {
    DisplayView::Cursor cursor;
    int rows;
    int percent;
  };
  const Case cases[] = {
      {{1, 1, true, 14, 15}, 25, 12},  // the underline at 25 rows: 2 of 16 lines
      {{1, 1, true, 6, 7}, 43, 25},    // at 43 rows: 2 of 8
      {{1, 1, true, 0, 15}, 25, 100},  // a block
      {{1, 1, true, 0, 7}, 43, 100},
      {{1, 1, true, 4, 7}, 43, 50},
      {{1, 1, true, 15, 15}, 25, 6},
      {{1, 1, false, 6, 7}, 25, 0},    // hidden
      {{1, 1, true, 8, 8}, 43, 0},     // starts below the 43-row cell
      {{1, 1, true, 31, 31}, 25, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cursor.start_line << ".." << c.cursor.stop_line << " at " << c.rows);
    EXPECT_EQ(c.percent, cursor_percent(c.cursor, c.rows));
  }
}

class PictureCellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_register(1, {63, 21, 21});  // the PC's bright red (12)
    set_register(2, {21, 21, 63});  // its bright blue (9)
    set_register(3, {0, 40, 2});    // near its green (2)
  }
  void set_register(int index, Rgb6 colour) {
    screen_.dac_write_index(static_cast<std::uint8_t>(index));
    screen_.dac_write_data(colour.red);
    screen_.dac_write_data(colour.green);
    screen_.dac_write_data(colour.blue);
  }
  void fill(int x0, int y0, int x1, int y1, std::uint8_t attribute) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) screen_.set_pixel(x, y, attribute);
  }
  GraphicsScreen screen_;
};

TEST_F(PictureCellsTest, EachCellIsAnUpperHalfBlockOfItsTwoHalvesColours) {
  // At 80 x 50 cells a cell is 4 x 4 pixels, each half 4 x 2.
  fill(0, 0, 4, 2, 1);
  fill(0, 2, 4, 4, 2);
  fill(4, 0, 8, 4, 2);
  // Five pixels of green and three of red in the top half: green wins.
  fill(8, 0, 12, 2, 1);
  fill(8, 0, 10, 2, 3);
  screen_.set_pixel(10, 0, 3);
  const std::vector<ConsoleCell> cells = picture_cells(screen_, 80, 50, pc_palette());
  ASSERT_EQ(80u * 50u, cells.size());
  EXPECT_EQ((ConsoleCell{u'\u2580', 12 | 9 << 4}), cells[0]);
  EXPECT_EQ((ConsoleCell{u' ', 9 << 4}), cells[1]);
  EXPECT_EQ((ConsoleCell{u'\u2580', 2 | 0 << 4}), cells[2]);
  EXPECT_EQ((ConsoleCell{u' ', 0}), cells[3]);
  EXPECT_EQ((ConsoleCell{u' ', 0}), cells[80 * 50 - 1]);
}

TEST_F(PictureCellsTest, LightGreyIsNeverTheForegroundOfAHalfBlock) {
  set_register(4, {42, 42, 42});
  fill(0, 0, 4, 2, 4);
  fill(0, 2, 4, 4, 2);
  fill(4, 0, 8, 2, 2);
  fill(4, 2, 8, 4, 4);
  const std::vector<ConsoleCell> cells = picture_cells(screen_, 80, 50, pc_palette());
  EXPECT_EQ((ConsoleCell{u'\u2584', 9 | 7 << 4}), cells[0]);
  EXPECT_EQ((ConsoleCell{u'\u2580', 9 | 7 << 4}), cells[1]);
}

TEST_F(PictureCellsTest, ColoursAreTheNearestOfTheConsolesOwnPalette) {
  fill(0, 0, 4, 4, 1);
  // A console whose table has its own colours: its bright red is far from
  // the PC's, its dark red near it.
  ConsolePalette palette = pc_palette();
  palette[12] = {0x80, 0x00, 0x80};
  palette[4] = {0xF0, 0x50, 0x50};
  EXPECT_EQ((ConsoleCell{u' ', 4 << 4}), picture_cells(screen_, 80, 50, palette)[0]);
}

TEST_F(PictureCellsTest, TheWholeScreenIsCoveredAt43Rows) {
  // The bottom rows of pixels are the last cells' lower halves.
  fill(0, 197, 320, 200, 2);
  const std::vector<ConsoleCell> cells = picture_cells(screen_, 80, 43, pc_palette());
  for (int column = 0; column < 80; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(9, cells[static_cast<std::size_t>(42 * 80 + column)].attributes >> 4);
  }
}

TEST_F(PictureCellsTest, PrintedTextIsWrittenOverThePictureAsCharacters) {
  fill(0, 0, 320, 200, 2);
  screen_.set_color(14);
  screen_.move_text_cursor(3, 2);
  screen_.print_text("Ok");
  const std::vector<ConsoleCell> cells = picture_cells(screen_, 80, 50, pc_palette());
  // Grid row 3 of 25 is cell row 4 of 50; column 2 of 40, cell column 2.
  const std::size_t at = 4 * 80 + 2;
  EXPECT_EQ((ConsoleCell{u'O', 14}), cells[at]);
  EXPECT_EQ((ConsoleCell{u' ', 0}), cells[at + 1]);
  EXPECT_EQ((ConsoleCell{u'k', 14}), cells[at + 2]);
  EXPECT_EQ((ConsoleCell{u' ', 9 << 4}), cells[at + 4]);
}

}  // namespace
}  // namespace kpg
