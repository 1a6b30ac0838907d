#include <gtest/gtest.h>

#include <cstdint>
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
  for (int c = 0; c < 256; ++c)
    for (int y = 0; y < 8; ++y) rows[static_cast<std::size_t>(c * 8 + y)] = static_cast<std::uint8_t>(c + y);
  return Cp437Font(8, rows);
}

class GraphicsTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_->set_font(&font_);
    paint_everything(77);
  }

  void paint_everything(std::uint8_t attribute) {
    for (int y = 0; y < GraphicsScreen::kHeight; ++y)
      for (int x = 0; x < GraphicsScreen::kWidth; ++x) screen_->set_pixel(x, y, attribute);
  }

  // The code whose telltale glyph the cell shows in `ink`, or nullopt when
  // the cell holds anything else.
  std::optional<int> code_in_cell(int row, int column, std::uint8_t ink) const {
    for (int code = 0; code < 256; ++code) {
      bool match = true;
      for (int y = 0; y < 8 && match; ++y)
        for (int x = 0; x < 8 && match; ++x) {
          const bool set = (static_cast<std::uint8_t>(code + y) & (0x80 >> x)) != 0;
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

  Cp437Font font_ = telltale_font();
  std::unique_ptr<GraphicsScreen> screen_ = std::make_unique<GraphicsScreen>();
};

TEST_F(GraphicsTextTest, GlyphsGoIntoTheirCellsInTheForeground) {
  screen_->set_color(200);
  screen_->move_text_cursor(3, 39);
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
  screen_->print_text(std::string(40, 'x') + "C");
  EXPECT_EQ(code_in_cell(1, 40, 15), 'x');
  EXPECT_EQ(code_in_cell(2, 1, 15), 'C');
  screen_->move_text_cursor(25, 1);
  screen_->print_text("D" + std::string(39, 'y') + "E");
  EXPECT_EQ(code_in_cell(25, 1, 15), 'E') << "the 41st character overwrites column 1 of row 25";
  EXPECT_EQ(code_in_cell(25, 40, 15), 'y');
}

TEST_F(GraphicsTextTest, CursorPositions) {
  struct Case {
    int row, column, error;
  } cases[] = {{1, 1, 0}, {25, 40, 0}, {25, 41, 0}, {0, 1, 5}, {26, 1, 5}, {1, 0, 5}, {1, 42, 5}};
  for (const Case& c : cases) {
    screen_->move_text_cursor(1, 1);
    EXPECT_EQ(error_of([&] { screen_->move_text_cursor(c.row, c.column); }), c.error) << c.row << "," << c.column;
    EXPECT_EQ(screen_->text_row(), c.error ? 1 : c.row);
  }
}

TEST_F(GraphicsTextTest, WithoutAFontNothingIsDrawnButTheCursorMoves) {
  screen_->set_font(nullptr);
  const auto generation = screen_->generation();
  screen_->print_line("Updating DAC registers...");
  EXPECT_TRUE(cell_untouched(1, 1));
  EXPECT_EQ(screen_->generation(), generation);
  EXPECT_EQ(screen_->text_row(), 2);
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
  const std::string text = "Updating DAC registers...";
  screen->print_line(text);

  for (int y = 0; y < GraphicsScreen::kHeight; ++y)
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) {
      const std::uint8_t pixel = screen->pixel(x, y);
      if (y < 8 && x < 200) {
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
