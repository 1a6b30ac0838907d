/*
 * Checks how a screen of text cells or graphics pixels becomes a picture, and when blinking turns.
 * The rendering tests fill a ShownScreen, hand it with a BlinkPhase to render(), then read the
 * dots from the renderer's image() and the redrawn part from the returned rectangle. The renderer
 * carries its last picture from call to call, so the order of render() calls within a test is part
 * of what is checked. The blink tests need no screen: they ask for phases at given microseconds.
 */
#include <gtest/gtest.h>

#include "graphics/graphics_screen.h"
#include "host/pixels/blink.h"
#include "host/pixels/screen_renderer.h"
#include "tests/window/window_test_support.h"

namespace kpg {
namespace {

using testing::blank_text;
using testing::glyphs;
using testing::put;
using testing::shows_glyph;

// The first flag is for blinking characters, the second for the cursor; the two turn
// independently.
constexpr BlinkPhase kAllShown{true, true};
constexpr BlinkPhase kCharactersHidden{false, true};
constexpr BlinkPhase kCursorOff{true, false};

// Text attributes pick these colours: 0x07 draws kGrey on kBlack, and cursor_lines_drawn() counts
// on kGrey as the ink.
const Rgb8 kBlack{0, 0, 0};
const Rgb8 kGrey{0xAA, 0xAA, 0xAA};
const Rgb8 kWhite{0xFF, 0xFF, 0xFF};
const Rgb8 kRed{0xAA, 0, 0};

// GoogleTest builds a new fixture for each test, so a test's first render() has no earlier picture
// to compare with, while the renders after it within that test do.
class RendererTest : public ::testing::Test {
 protected:
  // The 16-line glyphs come first and serve the 25-row screens; the 8-line ones serve 43 rows.
  ScreenRenderer renderer{glyphs(16), glyphs(8)};
};

TEST(TextGeometryTest, CellsAndPicturePerTextSize) {
  struct Case {
    int columns, rows;
    int cell_width, cell_height, image_width, image_height;
  };
  const Case cases[] = {
      {80, 25, 9, 16, 720, 400},
      {80, 43, 8, 8, 640, 350},
      {40, 25, 18, 16, 720, 400},  // the text mode that follows the map, doubled dots
  };
  for (const Case& c : cases) {
    const TextGeometry g = text_geometry(c.columns, c.rows);
    EXPECT_EQ(c.cell_width, g.cell_width()) << c.columns << " x " << c.rows;
    EXPECT_EQ(c.cell_height, g.cell_height) << c.columns << " x " << c.rows;
    EXPECT_EQ(c.image_width, g.image_width) << c.columns << " x " << c.rows;
    EXPECT_EQ(c.image_height, g.image_height) << c.columns << " x " << c.rows;
  }
}

TEST_F(RendererTest, GlyphsInTheirColoursOnEverySize) {
  struct Case {
    int columns, rows;
    std::uint8_t character, attribute;
    Rgb8 ink, paper;
  };
  // An attribute's low four bits choose the ink and the bits above them the paper: 0x74 is colour
  // 4, red, on colour 7, grey.
  const Case cases[] = {
      {80, 25, 'K', 0x07, kGrey, kBlack},
      {80, 25, 16, 0x09, {0x55, 0x55, 0xFF}, kBlack},  // the list's pointer
      {80, 43, 'g', 0x74, kRed, kGrey},                // the detail screen's name bar
      {80, 43, 0xB1, 0x1E, {0xFF, 0xFF, 0x55}, {0, 0, 0xAA}},
      {80, 25, 0xC4, 0x07, kGrey, kBlack},  // line drawing runs on into the ninth dot
      {80, 25, 0xB3, 0x07, kGrey, kBlack},  // others do not
      {40, 25, 'A', 0x0F, kWhite, kBlack},
  };
  // One renderer serves all the cases, so it must also cope with a change of text size between two
  // renders.
  for (const Case& c : cases) {
    ShownScreen screen = blank_text(c.columns, c.rows);
    put(screen, 3, 5, c.character, c.attribute);
    renderer.render(screen, kAllShown);
    EXPECT_TRUE(shows_glyph(renderer.image(), text_geometry(c.columns, c.rows), 3, 5, c.character, c.ink, c.paper))
        << c.columns << " x " << c.rows;
  }
}

TEST_F(RendererTest, BlinkingCellShowsOnlyItsBackgroundWhileHidden) {
  ShownScreen screen = blank_text(80, 43);
  // Bit 7 of the attribute is the blink: 0xCF without it is 0x4F, the same ink and paper.
  put(screen, 10, 20, 'P', 0xCF);  // blinking white on red, as the search's prompt
  put(screen, 10, 21, 'r', 0x4F);  // the same colours without blink
  const TextGeometry geometry = text_geometry(80, 43);
  const Rgb8 red{0xAA, 0, 0};

  renderer.render(screen, kAllShown);
  EXPECT_TRUE(shows_glyph(renderer.image(), geometry, 10, 20, 'P', kWhite, red));

  const PixelRect changed = renderer.render(screen, kCharactersHidden);
  EXPECT_TRUE(shows_glyph(renderer.image(), geometry, 10, 20, ' ', kWhite, red));
  EXPECT_TRUE(shows_glyph(renderer.image(), geometry, 10, 21, 'r', kWhite, red));
  // Rows and columns count from 1, dots from 0: column 20 starts at 19 * 8 = 152 and row 10 at 9 *
  // 8 = 72.
  EXPECT_EQ((PixelRect{19 * 8, 9 * 8, 8, 8}), changed) << "only the blinking cell is redrawn";

  renderer.render(screen, kAllShown);
  EXPECT_TRUE(shows_glyph(renderer.image(), geometry, 10, 20, 'P', kWhite, red));
}

TEST_F(RendererTest, UnchangedScreenRedrawsNothing) {
  ShownScreen screen = blank_text(80, 25);
  put(screen, 2, 22, 'K', 0x07);
  EXPECT_EQ((PixelRect{0, 0, 720, 400}), renderer.render(screen, kAllShown));
  EXPECT_TRUE(renderer.render(screen, kCharactersHidden).empty()) << "nothing on it blinks";
  put(screen, 2, 23, 'e', 0x07);
  // The phase turns back here as well, but with no blinking cell that adds nothing to the
  // rectangle, which is the cell at row 2, column 23 alone.
  EXPECT_EQ((PixelRect{22 * 9, 16, 9, 16}), renderer.render(screen, kAllShown));
}

// The scan lines of a cell that the cursor covers, drawn in the cell's
// foreground over the whole cell width.
std::vector<int> cursor_lines_drawn(const ScreenImage& image, const TextGeometry& geometry, int row, int column) {
  std::vector<int> lines;
  const int left = (column - 1) * geometry.cell_width(), top = (row - 1) * geometry.cell_height;
  for (int line = 0; line < geometry.cell_height; ++line) {
    bool all_ink = true;
    // A single dot of another colour rules the line out, so the cell must have grey ink and a
    // character that fills no line by itself.
    for (int x = 0; x < geometry.cell_width(); ++x) all_ink = all_ink && image.rgb(left + x, top + line) == kGrey;
    if (all_ink) lines.push_back(line);
  }
  return lines;
}

TEST_F(RendererTest, CursorInItsStoredShape) {
  struct Case {
    int rows;
    int start, stop;
    bool visible;
    BlinkPhase phase;
    std::vector<int> lines;
  };
  // On 16-line cells, a shape made for 8 lines has its lines doubled: 4 to 7 starts at 4 * 2 = 8
  // and stops at 7 * 2 + 1 = 15. A start of 31 stays below the cell at either height.
  const Case cases[] = {
      {43, 7, 7, true, kAllShown, {7}},                // the underline: the cell's bottom line
      {43, 31, 31, true, kAllShown, {}},               // the shape left by hiding: below the cell
      {43, 4, 7, true, kAllShown, {4, 5, 6, 7}},       // the insert mode's half block
      {43, 4, 31, true, kAllShown, {4, 5, 6, 7}},      // insert mode after hiding: to the bottom
      {43, 0, 7, true, kAllShown, {0, 1, 2, 3, 4, 5, 6, 7}},
      {43, 6, 3, true, kAllShown, {}},                 // start after stop shows nothing
      {43, 7, 7, false, kAllShown, {}},                // hidden
      {43, 7, 7, true, kCursorOff, {}},                // its off phase
      {25, 7, 7, true, kAllShown, {14, 15}},           // 8-line shapes on a 16-line cell
      {25, 4, 7, true, kAllShown, {8, 9, 10, 11, 12, 13, 14, 15}},
      {25, 31, 31, true, kAllShown, {}},
      {25, 12, 13, true, kAllShown, {12, 13}},         // a 16-line shape as it is
  };
  for (const Case& c : cases) {
    ShownScreen screen = blank_text(80, c.rows);
    screen.cursor = {5, 9, c.visible, c.start, c.stop};
    renderer.render(screen, c.phase);
    const TextGeometry geometry = text_geometry(80, c.rows);
    EXPECT_EQ(c.lines, cursor_lines_drawn(renderer.image(), geometry, 5, 9))
        << c.rows << " rows, shape " << c.start << "/" << c.stop << (c.visible ? "" : ", hidden");
    // The cell to the right must stay clear of the cursor.
    EXPECT_TRUE(cursor_lines_drawn(renderer.image(), geometry, 5, 10).empty());
  }
}

TEST_F(RendererTest, CursorKeepsShowingOverAHiddenBlinkingCharacter) {
  ShownScreen screen = blank_text(80, 43);
  // 0x87 is grey on black with the blink bit, so the hidden phase removes the X but leaves the
  // grey that the cursor is drawn in.
  put(screen, 5, 9, 'X', 0x87);
  screen.cursor = {5, 9, true, 7, 7};
  renderer.render(screen, kCharactersHidden);
  EXPECT_EQ(std::vector<int>{7}, cursor_lines_drawn(renderer.image(), text_geometry(80, 43), 5, 9));
  for (int line = 0; line < 7; ++line)
    for (int x = 64; x < 72; ++x) EXPECT_EQ(kBlack, renderer.image().rgb(x, 32 + line)) << x << ", " << line;
}

TEST_F(RendererTest, GraphicsPixelsThroughTheirRegisters) {
  ShownScreen screen;
  screen.mode = kGraphicsMode;
  screen.pixels.assign(320 * 200, 0);
  screen.pixels[199 * 320 + 319] = 200;
  screen.pixels[10 * 320 + 3] = 255;
  screen.registers = GraphicsScreen::default_registers();
  screen.registers[255] = {63, 0, 0};
  // Registers hold 0 to 63 a colour, and widening must reach 255 at the top: 32 becomes 130 and 62
  // becomes 251, where four times the value would give 128 and 248.
  screen.registers[200] = {1, 32, 62};
  ASSERT_EQ((PixelRect{0, 0, 320, 200}), renderer.render(screen, kAllShown));
  EXPECT_EQ((Rgb8{255, 0, 0}), renderer.image().rgb(3, 10));
  EXPECT_EQ((Rgb8{4, 130, 251}), renderer.image().rgb(319, 199));
  EXPECT_EQ(register_colour(screen.registers[0]), renderer.image().rgb(0, 0));

  screen.pixels[50 * 320 + 7] = 255;
  EXPECT_EQ((PixelRect{0, 50, 320, 1}), renderer.render(screen, kAllShown)) << "only the changed row";
  // Pixels hold register numbers, so a new colour changes the picture though no pixel value did.
  screen.registers[0] = {0, 0, 63};
  EXPECT_EQ((PixelRect{0, 0, 320, 200}), renderer.render(screen, kAllShown)) << "a register recolours everything";
  EXPECT_EQ((Rgb8{0, 0, 255}), renderer.image().rgb(100, 100));
}

TEST(BlinkTest, PhasesCountTheDisplaysFrames) {
  // 70 frames a second: the cursor turns every 8 frames, characters every 16.
  struct Case {
    std::int64_t micros;
    bool characters_shown, cursor_shown;
  };
  // At 1'100'000 us frame 77 is showing: 77 / 8 is 9, odd, so the cursor is off; 77 / 16 is 4,
  // even, so characters show.
  const Case cases[] = {
      {0, true, true},          {114'285, true, true},   {114'286, true, false},  // frame 8 starts at 114285.7
      {228'571, true, false},   {228'572, false, true},  {342'858, false, false},
      {457'143, true, true},    {1'100'000, true, false},
  };
  for (const Case& c : cases) {
    const BlinkPhase phase = blink_phase(Micros(c.micros));
    EXPECT_EQ(c.characters_shown, phase.characters_shown) << c.micros << " us";
    EXPECT_EQ(c.cursor_shown, phase.cursor_shown) << c.micros << " us";
  }
}

// Turns fall between whole microseconds, so the answer has to be rounded up: from 0 the cursor's
// next turn is 114'286, as 114'285 still lies in frame 7.
TEST(BlinkTest, NextChangeIsTheFirstMomentOfTheTurnedPhase) {
  for (std::int64_t at : {0LL, 1LL, 114'285LL, 114'286LL, 300'000LL, 4'000'000LL}) {
    for (bool cursor : {true, false}) {
      auto shown = [&](Micros t) { return cursor ? blink_phase(t).cursor_shown : blink_phase(t).characters_shown; };
      const Micros next = next_blink_change(Micros(at), cursor);
      EXPECT_GT(next, Micros(at));
      EXPECT_NE(shown(Micros(at)), shown(next)) << at << (cursor ? " cursor" : " characters");
      // One microsecond earlier the old phase must still hold, which catches an answer that comes
      // late.
      EXPECT_EQ(shown(Micros(at)), shown(next - Micros(1))) << at << (cursor ? " cursor" : " characters");
    }
  }
}

}  // namespace
}  // namespace kpg
