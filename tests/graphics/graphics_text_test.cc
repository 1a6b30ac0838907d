/*
 * Checks text printed on the graphics screen: which pixels a character sets, where the cursor ends
 * up, and how long a character is still remembered as text. The fixture installs a made-up font
 * whose glyphs encode their own code and paints all pixels 77, so a test can read characters back
 * from pixels and spot a cell that was not written. Rows and columns count from 1, and a cell is 8
 * by 8 pixels. The last test works without the fixture, on the font the screen finds by itself,
 * and is skipped where that font is not installed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/cp437_font.h"
#include "graphics/graphics_screen.h"
#include "tests/support/error_of.h"

namespace kpg {
namespace {

using testing::error_of;

// A font whose glyphs say what they are: row y of code c holds the bits of
// c + y, so a cell shows which code went there and which way up.
Cp437Font telltale_font() {
  std::vector<std::uint8_t> rows(256 * 8);
  // Row 0 of a glyph is the code itself, so no two glyphs are equal. The cast wraps: 'A' has rows
  // 65 to 72, while code 255 has 255, 0, 1 and so on.
  for (int c = 0; c < 256; ++c)
    for (int y = 0; y < 8; ++y) rows[static_cast<std::size_t>(c * 8 + y)] = static_cast<std::uint8_t>(c + y);
  return Cp437Font(8, rows);
}

class GraphicsTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_->set_font(&font_);
    // 77 differs from 0 and from the inks 15 and 200, so neither a glyph's ink nor its background
    // can pass for an untouched pixel.
    paint_everything(77);
  }

  void paint_everything(std::uint8_t attribute) {
    for (int y = 0; y < GraphicsScreen::kHeight; ++y)
      for (int x = 0; x < GraphicsScreen::kWidth; ++x) screen_->set_pixel(x, y, attribute);
  }

  // The code whose telltale glyph the cell shows in `ink`, or nullopt when
  // the cell holds anything else.
  std::optional<int> code_in_cell(int row, int column, std::uint8_t ink) const {
    // Tries the codes in turn and leaves a code at its first wrong pixel. `ink` must not be 0, or
    // a blank cell would pass for code 0.
    for (int code = 0; code < 256; ++code) {
      bool match = true;
      for (int y = 0; y < 8 && match; ++y)
        for (int x = 0; x < 8 && match; ++x) {
          // The highest bit is the leftmost pixel: row 0 of 'A' is 0x41, so pixels 1 and 7 are
          // lit.
          const bool set = (static_cast<std::uint8_t>(code + y) & (0x80 >> x)) != 0;
          // Cell (3, 39) starts at pixel x 304, y 16. Unlit pixels must be 0, so a glyph that left
          // the 77 showing through does not match.
          match = screen_->pixel(8 * (column - 1) + x, 8 * (row - 1) + y) == (set ? ink : 0);
        }
      if (match) return code;
    }
    return std::nullopt;
  }
  bool cell_untouched(int row, int column) const {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (screen_->pixel(8 * (column - 1) + x, 8 * (row - 1) + y) != 77) return false;
    return true;
  }

  // Members are destroyed in reverse order, so the font, whose address the screen is given,
  // outlives the screen.
  Cp437Font font_ = telltale_font();
  std::unique_ptr<GraphicsScreen> screen_ = std::make_unique<GraphicsScreen>();
};

TEST_F(GraphicsTextTest, GlyphsGoIntoTheirCellsInTheForeground) {
  screen_->set_color(200);
  screen_->move_text_cursor(3, 39);
  // The second character fills column 40, the last one. The check of cell (4, 1) below shows that
  // nothing is drawn where the next character would go.
  screen_->print_text("A\x10");
  EXPECT_EQ(code_in_cell(3, 39, 200), 'A');
  EXPECT_EQ(code_in_cell(3, 40, 200), 0x10);
  EXPECT_TRUE(cell_untouched(3, 38));
  EXPECT_TRUE(cell_untouched(2, 39));
  EXPECT_TRUE(cell_untouched(4, 39));
  EXPECT_TRUE(cell_untouched(4, 1));
}

TEST_F(GraphicsTextTest, CursorMovesAndWraps) {
  const std::string forty(40, 'x');
  // Column 41 means that the row is full and the wrap is still pending. The 41st character then
  // lands in column 1 of the next row and leaves the cursor at column 2, while a line end uses up
  // the pending wrap instead of adding an empty row.
  struct Case {
    std::string name;
    int row, column;  // where printing starts
    std::string text;
    bool line;        // print_line rather than print_text
    int end_row, end_column;
  } cases[] = {
      {"text", 1, 1, "AB", false, 1, 3},
      {"line", 1, 1, "AB", true, 2, 1},
      {"empty line", 5, 7, "", true, 6, 1},
      {"row filled: pending wrap", 1, 1, forty, false, 1, 41},
      {"row filled by a line: no empty row", 1, 1, forty, true, 2, 1},
      {"wraps at column 41", 1, 1, forty + "C", false, 2, 2},
      {"line end inside the text", 2, 5, "A\nB", false, 3, 2},
      {"carriage return too", 2, 5, "A\rB", false, 3, 2},
      {"bottom row does not scroll", 25, 3, "AB", true, 25, 1},
      {"bottom row wraps onto itself", 25, 1, forty + "C", false, 25, 2},
  };
  for (const Case& c : cases) {
    screen_->move_text_cursor(c.row, c.column);
    if (c.line) screen_->print_line(c.text);
    else screen_->print_text(c.text);
    EXPECT_EQ(screen_->text_row(), c.end_row) << c.name;
    EXPECT_EQ(screen_->text_column(), c.end_column) << c.name;
  }
}

TEST_F(GraphicsTextTest, WrappedCharacterLandsOnTheNextRow) {
  // No colour is set here: 15 is the foreground a new screen starts with.
  screen_->print_text(std::string(40, 'x') + "C");
  EXPECT_EQ(code_in_cell(1, 40, 15), 'x');
  EXPECT_EQ(code_in_cell(2, 1, 15), 'C');
  screen_->move_text_cursor(25, 1);
  // D takes column 1 and the 39 y's take columns 2 to 40, so E has to wrap. There is no row 26, so
  // it replaces D.
  screen_->print_text("D" + std::string(39, 'y') + "E");
  EXPECT_EQ(code_in_cell(25, 1, 15), 'E') << "the 41st character overwrites column 1 of row 25";
  EXPECT_EQ(code_in_cell(25, 40, 15), 'y');
}

TEST_F(GraphicsTextTest, CursorPositions) {
  struct Case {
    int row, column, error;
  } cases[] = {{1, 1, 0}, {25, 40, 0}, {25, 41, 0}, {0, 1, 5}, {26, 1, 5}, {1, 0, 5}, {1, 42, 5}};
  for (const Case& c : cases) {
    // Starting from row 1 shows that a refused move leaves the row alone.
    screen_->move_text_cursor(1, 1);
    EXPECT_EQ(error_of([&] { screen_->move_text_cursor(c.row, c.column); }), c.error) << c.row << "," << c.column;
    EXPECT_EQ(screen_->text_row(), c.error ? 1 : c.row);
  }
}

TEST_F(GraphicsTextTest, WithoutAFontNoPixelIsDrawnButTheTextIsKept) {
  screen_->set_font(nullptr);
  // Taken after SetUp has painted, so a later rise can only come from the printing.
  const auto generation = screen_->generation();
  screen_->print_line("Updating DAC registers...");
  EXPECT_TRUE(cell_untouched(1, 1));
  EXPECT_EQ(screen_->text_row(), 2);
  // A host that shows text as text still has something to show.
  EXPECT_GT(screen_->generation(), generation);
  EXPECT_EQ(screen_->printed_text()[0], (GraphicsScreen::PrintedCell{true, 'U', 15}));
}

// The text the screen still holds, row by row, '.' for a cell without.
std::string printed_row(const GraphicsScreen& screen, int row) {
  // Dropping the dots at the end makes a row without text come out as an empty string. A printed
  // '.' looks the same as a lost cell, so the tests' texts for this helper contain none.
  std::string text;
  const GraphicsScreen::PrintedText printed = screen.printed_text();
  for (int column = 1; column <= GraphicsScreen::kTextColumns; ++column) {
    const auto& cell = printed[static_cast<std::size_t>((row - 1) * 40 + column - 1)];
    text.push_back(cell.held ? static_cast<char>(cell.character) : '.');
  }
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

TEST_F(GraphicsTextTest, PrintedTextLastsUntilItsPixelsAreDrawnOver) {
  // `row_1` is what printed_row gives for row 1 once `after` has run. Pixel (12, 7) lies in cell
  // 2, and the circle spans x 27 to 29 within cell 4, whose space was held too. The fill leaves
  // the lit pixels alone but changes background in each cell, which is enough to lose the text.
  struct Case {
    std::string name;
    std::function<void(GraphicsScreen&)> after;
    std::string row_1;
  } cases[] = {
      {"nothing", [](GraphicsScreen&) {}, "Hit any"},
      {"colour registers change", [](GraphicsScreen& s) { s.set_palette(15, 0x3F0000); s.dac_write_index(0); for (int i = 0; i < 3; ++i) s.dac_write_data(9); }, "Hit any"},
      {"a pixel in the second cell", [](GraphicsScreen& s) { s.set_pixel(12, 7, 3); }, "H.t any"},
      {"a pixel set to what it was", [](GraphicsScreen& s) { s.set_pixel(8, 0, s.pixel(8, 0)); }, "Hit any"},
      {"a circle through the fourth cell", [](GraphicsScreen& s) { s.draw_circle(28, 4, 1, 9); }, "Hit.any"},
      {"a fill of the background around the glyphs", [](GraphicsScreen& s) { s.flood_fill(200, 100, 9, 9); }, ""},
      {"printed over", [](GraphicsScreen& s) { s.move_text_cursor(1, 5); s.print_text("x"); }, "Hit xny"},
      {"reset", [](GraphicsScreen& s) { s.reset(); }, ""},
  };
  for (const Case& c : cases) {
    // Clears the previous case's drawing, text and palette changes, so the cases do not depend on
    // their order.
    screen_->reset();
    screen_->set_font(&font_);
    screen_->set_color(15);
    screen_->print_line("Hit any");
    c.after(*screen_);
    EXPECT_EQ(printed_row(*screen_, 1), c.row_1) << c.name;
  }
}

TEST_F(GraphicsTextTest, OnlyPrintedTextWhenEveryOtherPixelIsZero) {
  // Removes the 77s from SetUp, which would count as pixels other than text.
  screen_->reset();
  screen_->set_color(255);
  screen_->print_line("Updating DAC registers...");
  EXPECT_TRUE(screen_->only_printed_text());
  EXPECT_EQ(screen_->printed_text()[2], (GraphicsScreen::PrintedCell{true, 'd', 255}));
  screen_->set_pixel(319, 199, 1);
  EXPECT_FALSE(screen_->only_printed_text());
}

TEST_F(GraphicsTextTest, DrawingCountsAsAChange) {
  const auto generation = screen_->generation();
  screen_->print_text("A");
  EXPECT_GT(screen_->generation(), generation);
}

TEST(GraphicsTextSystemFontTest, StatusLineFillsTheTopRowOfCellsOnly) {
  if (!Cp437Font::load(8)) GTEST_SKIP() << "no 8-line console font installed";
  auto screen = std::make_unique<GraphicsScreen>();  // the system font, found on first use
  for (int y = 0; y < GraphicsScreen::kHeight; ++y)
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) screen->set_pixel(x, y, 77);
  screen->set_palette(255, 63);
  screen->set_color(255);
  // 25 characters of 8 pixels make the 200 pixel columns checked below.
  const std::string text = "Updating DAC registers...";
  screen->print_line(text);

  for (int y = 0; y < GraphicsScreen::kHeight; ++y)
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) {
      const std::uint8_t pixel = screen->pixel(x, y);
      if (y < 8 && x < 200) {
        // Also fails on a leftover 77: a printed cell is overwritten whole, background included.
        ASSERT_TRUE(pixel == 255 || pixel == 0) << x << "," << y;
      } else {
        ASSERT_EQ(pixel, 77) << x << "," << y;
      }
    }
  for (int cell = 0; cell < 25; ++cell) {
    int lit = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) lit += screen->pixel(8 * cell + x, y) == 255;
    if (text[static_cast<std::size_t>(cell)] == ' ') EXPECT_EQ(lit, 0) << "cell " << cell;
    else EXPECT_GT(lit, 0) << "cell " << cell << " '" << text[static_cast<std::size_t>(cell)] << "'";
  }
  EXPECT_EQ(screen->text_row(), 2);
  EXPECT_EQ(screen->text_column(), 1);
}

}  // namespace
}  // namespace kpg
