/*
 * Renders small scenes drawn on a GraphicsScreen through TerminalPicture and checks the bytes a
 * terminal would get. Symbol and text output is replayed on SymbolTerminal, a grid that records
 * glyph, colours and number of writes per cell. Sixel data goes through decode_sixel, and kitty
 * and iTerm2 payloads are unpacked with GLib, zlib and libpng, so their pixels can be compared
 * with the screen's registers. Most scenes carry a small red dot, because a picture scaled to few
 * cells or pixels could lose it. The remaining tests call fit_picture, draw_block_symbols and
 * small_features directly.
 */
#include "host/terminal/terminal_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <glib.h>
#include <png.h>
#include <zlib.h>

#include <filesystem>
#include <set>

#include "graphics/graphics_screen.h"
#include "host/terminal/colours.h"
#include "host/terminal/indexed_image.h"
#include "host/terminal/block_symbols.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/bundled_map.h"

namespace kpg {
namespace {

using namespace std::string_literals;

// ---- Fitting the 4:3 picture into cells ----

struct FitCase {
  int columns, rows, cell_width, cell_height;
  // Left column and top row, both 0-based, then width and height in cells.
  CellBox expected;
};

// The box is as large as the terminal allows, and the spare cells are split between both sides
// with the odd one going right or below. With 80 x 25 cells of 8 x 16 the height is 400 pixels, so
// the width is 533 pixels or 66.7 columns, rounded to 67, and (80 - 67) / 2 leaves 6 on the left.
// Sizes of zero or less still give a box of one cell.
TEST(FitPicture, LargestCentredFourByThreeBox) {
  const FitCase cases[] = {
      {80, 43, 0, 0, {0, 6, 80, 30}},      // unknown cells count as 1:2
      {80, 43, 8, 16, {0, 6, 80, 30}},
      {80, 43, 7, 15, {0, 7, 80, 28}},     // 420 pixels high are 28 rows
      {80, 25, 8, 16, {6, 0, 67, 25}},     // too low: the height decides
      {200, 50, 8, 16, {33, 0, 133, 50}},
      {3, 40, 0, 0, {0, 19, 3, 1}},
      {1, 1, 8, 16, {0, 0, 1, 1}},
      {0, -4, 8, 16, {0, 0, 1, 1}},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(c.expected, fit_picture(c.columns, c.rows, c.cell_width, c.cell_height))
        << c.columns << " x " << c.rows << " cells of " << c.cell_width << " x " << c.cell_height;
  }
}

// ---- A terminal just good enough to read symbol output ----

/// A colour as the bytes named it: the terminal's default, a pen of the
/// 256 (SGR 30-37, 90-97 are pens 0-15), or direct RGB.
struct Pen {
  // The kind tells which of the two fields below counts. Equality compares every field, so the one
  // not in use has to keep its default value, or two pens of the same colour would differ.
  enum Kind { kDefault, kIndexed, kDirect } kind = kDefault;
  int index = 0;
  Rgb8 rgb;
  friend bool operator==(const Pen&, const Pen&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Pen& pen) {
    if (pen.kind == kIndexed) return out << "pen " << pen.index;
    if (pen.kind == kDirect) return out << "(" << int{pen.rgb.red} << "," << int{pen.rgb.green} << "," << int{pen.rgb.blue} << ")";
    return out << "default";
  }
};

Pen indexed(int index) { return {Pen::kIndexed, index, {}}; }

// The thresholds leave room for rounding to a palette: pure red at 170 or 255 passes, while a pink
// such as 255, 85, 85 does not, as its green and blue reach 64.
bool is_red(Rgb8 colour) { return colour.red >= 128 && colour.green < 64 && colour.blue < 64; }

/// Red on any terminal: ANSI red or bright red among the sixteen (whose
/// shades follow the user's theme), a red of the cube, or a red RGB.
bool is_red(const Pen& pen) {
  if (pen.kind == Pen::kDirect) return is_red(pen.rgb);
  // The first sixteen pens are judged by number, since their RGB value is up to the terminal. From
  // 16 on the pen is looked up, so 196, which is 255, 0, 0, counts as red.
  if (pen.kind == Pen::kIndexed) return pen.index < 16 ? pen.index == 1 || pen.index == 9 : is_red(xterm256_rgb(pen.index));
  return false;
}

struct Cell {
  // Stays 0 until something is written, which differs from a written space.
  char32_t glyph = 0;
  Pen foreground, background;
  // How often the cell was written. The tests want exactly one write inside the picture's box, so
  // both gaps and overlaps show up.
  int writes = 0;
};

/// Plays CSI row;column H, SGR colours (8, 16, 256 and direct) and UTF-8
/// text onto a grid; anything else is a failure. Writes outside the grid
/// are counted, not stored.
class SymbolTerminal {
 public:
  // The grid starts with unwritten cells, default pens and the cursor at the top left. Colours and
  // cursor carry over from one call of play to the next.
  SymbolTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

  // Splits the bytes into control sequences, which go to control, and characters, which go to put.
  // The ASSERT macros return from the function they stand in, so it has to return void, and a
  // failed assertion ends the replay here but not the calling test.
  void play(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0x1b) {
        ASSERT_LT(at + 1, bytes.size());
        // Kitty, sixel and iTerm2 sequences begin with another character after the escape, so a
        // caller has to cut them off before it replays the rest.
        ASSERT_EQ('[', bytes[at + 1]) << "not a CSI sequence at byte " << at;
        std::size_t end = at + 2;
        while (end < bytes.size() && (bytes[end] == ';' || std::isdigit(static_cast<unsigned char>(bytes[end])))) ++end;
        ASSERT_LT(end, bytes.size());
        // The sequence is ESC, [, parameters, final byte. The parameters start two bytes after the
        // escape and run up to the final byte at end.
        control(bytes[end], numbers(bytes.substr(at + 2, end - at - 2)));
        at = end + 1;
      } else {
        ASSERT_GE(byte, 0x20) << "control byte " << int{byte} << " at " << at;
        if (byte >= 0x80) non_ascii_ = true;
        // The lead byte gives the length of the UTF-8 sequence: below 0x80 it is one byte, from
        // 0xF0 four, from 0xE0 three, otherwise two.
        int length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        // The shift keeps just the payload bits of the lead byte: 5, 4 or 3 bits for 2, 3 or 4
        // bytes. For the full block E2 96 88 that is 2, then 2 * 64 + 0x16 = 0x96, then 0x96 * 64
        // + 8 = 0x2588.
        char32_t glyph = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (int i = 1; i < length; ++i) glyph = (glyph << 6) | (static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]) & 0x3F);
        put(glyph);
        at += static_cast<std::size_t>(length);
      }
    }
  }

  // Takes 0-based positions and does not check them, so callers keep to the size given to the
  // constructor.
  const Cell& cell(int column, int row) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  int outside_writes() const { return outside_writes_; }
  /// The highest pen number any SGR named; whether the bytes held a byte
  /// above 0x7F.
  int highest_pen() const { return highest_pen_; }
  bool any_non_ascii() const { return non_ascii_; }

 private:
  // Reads the parameters between semicolons. The list starts with one 0, so an empty text gives
  // {0}, which makes a bare ESC [ m a reset, and an empty parameter reads as 0. "7;1" becomes {7,
  // 1}.
  static std::vector<int> numbers(const std::string& text) {
    std::vector<int> values{0};
    for (char c : text) {
      if (c == ';') values.push_back(0);
      else values.back() = values.back() * 10 + (c - '0');
    }
    return values;
  }

  void control(char final, const std::vector<int>& values) {
    if (final == 'H') {
      // Cursor positions are 1-based on the wire and a missing or zero one means 1, hence the
      // clamp before the subtraction. It also keeps the position from going negative, which put
      // relies on.
      row_ = std::max(values[0], 1) - 1;
      column_ = values.size() > 1 ? std::max(values[1], 1) - 1 : 0;
      return;
    }
    ASSERT_EQ('m', final) << "unexpected CSI final " << final;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int v = values[i];
      // Pens set by number pass through here, so that highest_pen_ sees them. Direct colours
      // bypass it, which is why a true colour picture leaves highest_pen_ at -1.
      auto pen = [this](Pen& target, int index) {
        target = indexed(index);
        highest_pen_ = std::max(highest_pen_, index);
      };
      if (v == 0) { foreground_ = background_ = Pen{}; inverse_ = false; }
      else if (v == 7) inverse_ = true;
      else if (v == 27) inverse_ = false;
      else if (v >= 30 && v <= 37) pen(foreground_, v - 30);
      else if (v >= 90 && v <= 97) pen(foreground_, v - 90 + 8);
      else if (v >= 40 && v <= 47) pen(background_, v - 40);
      else if (v >= 100 && v <= 107) pen(background_, v - 100 + 8);
      else if (v == 39) foreground_ = Pen{};
      else if (v == 49) background_ = Pen{};
      else if (v == 38 || v == 48) {
        // An extended colour takes its operands from the same list: 48;5;196 is background pen
        // 196, and 48;2;r;g;b is a direct colour. The index has to step over them, or 196 would be
        // read as an SGR code of its own.
        Pen& target = v == 38 ? foreground_ : background_;
        ASSERT_LT(i + 1, values.size());
        if (values[i + 1] == 5) {
          ASSERT_LT(i + 2, values.size());
          pen(target, values[i + 2]);
          i += 2;
        } else {
          ASSERT_EQ(2, values[i + 1]);
          ASSERT_LT(i + 4, values.size());
          target = {Pen::kDirect, 0, {static_cast<std::uint8_t>(values[i + 2]), static_cast<std::uint8_t>(values[i + 3]),
                                      static_cast<std::uint8_t>(values[i + 4])}};
          i += 4;
        }
      } else if (v != 1 && v != 22) {
        ADD_FAILURE() << "unexpected SGR " << v;
      }
    }
  }

  // Stores the glyph with the pens in force now. Inverse video is resolved at this point by
  // swapping them, so tests compare the colours as seen and need not know whether a sequence used
  // SGR 7.
  void put(char32_t glyph) {
    if (column_ >= columns_ || row_ >= rows_) {
      ++outside_writes_;
    } else {
      Cell& target = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
      target.glyph = glyph;
      target.foreground = inverse_ ? background_ : foreground_;
      target.background = inverse_ ? foreground_ : background_;
      ++target.writes;
    }
    // The cursor moves on past the right edge without wrapping, so a run that is too long adds to
    // the outside writes instead of landing on the next row.
    ++column_;
  }

  int columns_, rows_;
  std::vector<Cell> cells_;
  int column_ = 0, row_ = 0;
  Pen foreground_, background_;
  bool inverse_ = false;
  int outside_writes_ = 0;
  // -1 until a numbered pen is set, so that pen 0 can be told from no pen at all.
  int highest_pen_ = -1;
  bool non_ascii_ = false;
};

/// The colours a cell paints: a space only its background, a full block
/// only its foreground, other symbols both.
std::vector<Pen> visible_colours(const Cell& cell) {
  if (cell.glyph == U' ') return {cell.background};
  if (cell.glyph == U'\u2588') return {cell.foreground};
  return {cell.foreground, cell.background};
}

// Looks at visible colours alone: a space with a leftover red foreground shows no red.
bool shows_red(const Cell& cell) {
  const std::vector<Pen> colours = visible_colours(cell);
  return std::any_of(colours.begin(), colours.end(), [](const Pen& pen) { return is_red(pen); });
}

/// A blue field with the map view's dot: 21 pixels of attribute 255 in
/// bright red, the 5 x 5 box's top-left corner at (x, y).
void draw_field_with_dot(GraphicsScreen& screen, int x, int y) {
  for (int v = 0; v < GraphicsScreen::kHeight; ++v) {
    for (int u = 0; u < GraphicsScreen::kWidth; ++u) screen.set_pixel(u, v, 1);
  }
  // Palette values hold red + 256 green + 65536 blue with 6 bits each, so 63 is the brightest pure
  // red.
  screen.set_palette(255, 63);
  const auto centre_x = static_cast<std::int16_t>(x + 2);
  const auto centre_y = static_cast<std::int16_t>(y + 2);
  // The corner is offset by the radius of 2 to get the centre. The outline is drawn first, since
  // the fill from the centre needs an edge to stop at and would otherwise run over the field.
  screen.draw_circle(centre_x, centre_y, 2, 255);
  screen.flood_fill(centre_x, centre_y, 255, 255);
}

struct SymbolCase {
  PictureColours colours;
  bool utf8;
  int columns, rows;
  int dot_x, dot_y;
  // Worked from the box fit_picture gives. For 80 x 43 the box is 80 x 30 from row 6, and the dot
  // at 100, 50 has its centre at 102, 52: column 102 * 80 / 320 = 25 and row 6 + 52 * 30 / 200 =
  // 13.
  int dot_column, dot_row;  // the cell of the dot's centre pixel, 0-based
  int highest_pen;          // the highest pen the colours allow; -1 none
};

// Runs each case twice, with the built modules and with an empty module folder, so both ways of
// drawing symbols have to meet the same conditions.
TEST(TerminalPictureSymbols, DotCellIsRedAndTheFieldIsNotInTheTerminalsColours) {
  const SymbolCase cases[] = {
      {PictureColours::kTrueColour, true, 80, 43, 100, 50, 25, 13, -1},
      {PictureColours::k256, true, 80, 43, 310, 190, 78, 34, 255},
      {PictureColours::k256, true, 24, 14, 150, 96, 11, 6, 255},  // a cell many times the dot
      {PictureColours::k256, false, 80, 43, 100, 50, 25, 13, 255},
      {PictureColours::k16, true, 40, 20, 100, 50, 12, 5, 15},
      {PictureColours::k16, false, 40, 20, 100, 50, 12, 5, 15},
      {PictureColours::k8, true, 80, 25, 20, 150, 10, 19, 7},
      {PictureColours::k8, false, 80, 25, 20, 150, 10, 19, 7},
  };
  // An empty folder holds no module to load, which leaves the drawing to the built-in block
  // symbols.
  const testing::TempFolder no_modules;
  for (const auto& [drawn_by, modules] : {std::pair{"libchafa", module_folder().path}, std::pair{"our blocks", no_modules.path()}})
  for (const SymbolCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << drawn_by << ", colours " << static_cast<int>(c.colours)
                                    << (c.utf8 ? " UTF-8, " : " ASCII, ") << c.columns << " x " << c.rows << ", dot at "
                                    << c.dot_x << "," << c.dot_y);
    GraphicsScreen screen;
    draw_field_with_dot(screen, c.dot_x, c.dot_y);
    TerminalPicture picture(PictureSettings{PictureProtocol::kSymbols, c.colours, 0, 0, c.utf8}, modules);
    const std::string bytes = picture.render(screen, c.columns, c.rows);
    // The second call has to give the same bytes, so nothing remembered from the first may change
    // the output.
    EXPECT_EQ(bytes, picture.render(screen, c.columns, c.rows)) << "not deterministic";

    SymbolTerminal terminal(c.columns, c.rows);
    terminal.play(bytes);
    EXPECT_EQ(0, terminal.outside_writes());
    // A limit of -1 for true colour means that no numbered pen may appear at all.
    EXPECT_LE(terminal.highest_pen(), c.highest_pen) << "a colour beyond the terminal's";
    // Where pens are expected, at least one has to be used. Without this, output with no colours
    // would satisfy the upper limit.
    if (c.highest_pen >= 0) {
      EXPECT_GE(terminal.highest_pen(), 0);
    }
    if (!c.utf8) {
      EXPECT_FALSE(terminal.any_non_ascii());
    }
    const CellBox box = fit_picture(c.columns, c.rows, 0, 0);
    for (int row = 0; row < c.rows; ++row) {
      for (int column = 0; column < c.columns; ++column) {
        const Cell& cell = terminal.cell(column, row);
        // The box is half open: its first column and row belong to it, the column and row after
        // its last do not.
        const bool inside = column >= box.column && column < box.column + box.columns &&
                            row >= box.row && row < box.row + box.rows;
        EXPECT_EQ(inside ? 1 : 0, cell.writes) << "cell " << column << "," << row;
        // Direct neighbours of the dot's cell are exempt, because the dot can reach into them. At
        // 80 columns a cell is 320 / 80 = 4 pixels wide, so a dot over pixels 100 to 104 touches
        // columns 25 and 26.
        const bool far = std::abs(column - c.dot_column) >= 2 || std::abs(row - c.dot_row) >= 2;
        if (far) {
          EXPECT_FALSE(shows_red(cell)) << "red far from the dot at " << column << "," << row;
        }
        // In true colour the registers' 6 bits reach the terminal exactly:
        // 42 is 170, 63 is 255.
        if (inside && far && c.colours == PictureColours::kTrueColour) {
          for (const Pen& colour : visible_colours(cell)) EXPECT_EQ((Pen{Pen::kDirect, 0, {0, 0, 170}}), colour);
        }
      }
    }
    EXPECT_TRUE(shows_red(terminal.cell(c.dot_column, c.dot_row)));
    // A list of one colour means the cell is a plain space or a full block, red all over. In the
    // first case the cell covers pixel rows 47 to 53 while the dot begins at row 50, so the dot
    // has to take the whole cell and not just its share of it.
    if (c.colours == PictureColours::kTrueColour) {
      EXPECT_EQ(std::vector<Pen>{(Pen{Pen::kDirect, 0, {255, 0, 0}})},
                visible_colours(terminal.cell(c.dot_column, c.dot_row)));
    }
  }
}

// With no colours the dot can differ from the field by its glyph alone. The dot's cell has to be
// the heaviest symbol, no pen may be set, and bytes above 0x7F may appear in UTF-8 mode but not in
// ASCII.
TEST(TerminalPictureSymbols, WithoutColoursTheDotIsABlockOfTheForeground) {
  const testing::TempFolder no_modules;
  for (const std::filesystem::path& modules : {module_folder().path, no_modules.path()})
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(modules.string());
    GraphicsScreen screen;
    draw_field_with_dot(screen, 100, 50);
    TerminalPicture picture(PictureSettings{PictureProtocol::kSymbols, PictureColours::kNone, 0, 0, utf8}, modules);
    SymbolTerminal terminal(80, 43);
    terminal.play(picture.render(screen, 80, 43));
    EXPECT_EQ(utf8 ? U'\u2588' : U'#', terminal.cell(25, 13).glyph) << utf8;
    EXPECT_EQ(-1, terminal.highest_pen());
    EXPECT_EQ(utf8, terminal.any_non_ascii());
  }
}

// ---- Without the encoders' modules ----

TEST(TerminalPictureModules, EachProtocolWithoutItsModuleGoesToSymbolsAndKittyNeedsNone) {
  struct Case {
    PictureProtocol asked;
    PictureProtocol drawn;
    // Each protocol looks for its own module first and then for the one that draws symbols, so a
    // failed sixel picture reports two. Kitty asks for none and reports nothing.
    std::vector<std::string> missing;  // the modules tried, in order
  };
  const Case cases[] = {
      {PictureProtocol::kSixel, PictureProtocol::kSymbols, {"sixel", "symbols"}},
      {PictureProtocol::kIterm, PictureProtocol::kSymbols, {"png", "symbols"}},
      {PictureProtocol::kSymbols, PictureProtocol::kSymbols, {"symbols"}},
      {PictureProtocol::kKitty, PictureProtocol::kKitty, {}},
  };
  const testing::TempFolder no_modules;
  GraphicsScreen screen;
  draw_field_with_dot(screen, 100, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "protocol " << static_cast<int>(c.asked));
    // With no folder given the default one is used. This shows that the protocol is kept when its
    // module is there, so the change seen below comes from the empty folder.
    TerminalPicture built(PictureSettings{c.asked, PictureColours::k256, 10, 20});
    EXPECT_EQ(c.asked, built.protocol()) << "the build's modules should load";
    TerminalPicture picture(PictureSettings{c.asked, PictureColours::k256, 10, 20}, no_modules.path());
    const std::string bytes = picture.render(screen, 80, 43);
    // Read after rendering, this is the protocol the bytes were really made for, which may differ
    // from the one asked for.
    EXPECT_EQ(c.drawn, picture.protocol());
    // The sizes have to match before the loop, which uses the same index for both lists.
    ASSERT_EQ(c.missing.size(), picture.module_failures().size());
    for (std::size_t i = 0; i < c.missing.size(); ++i)
      EXPECT_NE(std::string::npos, picture.module_failures()[i].find("/" + c.missing[i] + ".so is not installed"))
          << picture.module_failures()[i];
    // The rest is for symbol output. A kitty picture has sequences that SymbolTerminal rejects.
    if (c.drawn != PictureProtocol::kSymbols) continue;
    EXPECT_EQ(std::string::npos, bytes.find("\x1bP")) << "a sixel image";
    EXPECT_EQ(std::string::npos, bytes.find("\x1b]1337")) << "an iTerm2 image";
    // Symbols fill the whole 4:3 box: the bottom row is not kept free as
    // it would be for an image that leaves the cursor below it.
    SymbolTerminal terminal(80, 43);
    terminal.play(bytes);
    // 80 columns of 10 pixels are 800 x 600 pixels, or 30 rows of 20, so the box is the same as in
    // the symbol cases and the dot's centre is again in cell 25, 13.
    const CellBox box = fit_picture(80, 43, 10, 20);
    EXPECT_EQ(1, terminal.cell(box.column, box.row + box.rows - 1).writes);
    EXPECT_TRUE(shows_red(terminal.cell(25, 13)));
  }
}

/// A picture of `width` x `height` pixels of index 0, the palette's first
/// colours black, white, red, blue.
IndexedImage small_image(int width, int height) {
  // Tests refer to the four colours by index: 0 black, 1 white, 2 red, 3 blue. The pixel buffer
  // has to hold width times height entries, row by row.
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width * height), 0);
  image.palette[0] = {0, 0, 0};
  image.palette[1] = {255, 255, 255};
  image.palette[2] = {255, 0, 0};
  image.palette[3] = {0, 0, 255};
  return image;
}

// Draws one cell from 16 pixels and checks glyph and pens. In the first case the top half has
// seven red pixels and one white, the bottom seven blue and one white, so the strays are outvoted
// and the result is an upper half block, red on blue.
TEST(BlockSymbols, EachHalfCellTakesTheColourMostOfItsPixelsHave) {
  // One cell of 4 x 4 pixels; its top half rows 0-1, its bottom half 2-3.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> pixels;  // 16, row by row
    PictureColours colours;
    bool utf8;
    char32_t glyph;
    Pen foreground, background;
  };
  // The default pen as the expected foreground of a space shows that no foreground was sent for
  // it, since the replay would have stored it with the cell.
  const Pen red{Pen::kDirect, 0, {255, 0, 0}}, blue{Pen::kDirect, 0, {0, 0, 255}}, none{};
  const std::vector<std::uint8_t> red_over_blue = {2, 2, 2, 2, 2, 2, 2, 1, 3, 3, 3, 3, 1, 3, 3, 3};
  const std::vector<std::uint8_t> all_red = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3};
  const std::vector<std::uint8_t> white_over_black = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> black_over_white = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
  // All 16 pixels white, for the check after the table.
  const std::vector<std::uint8_t> white = std::vector<std::uint8_t>(16, 1);
  const Case cases[] = {
      {"two colours, a stray pixel in each half", red_over_blue, PictureColours::kTrueColour, true, U'\u2580', red, blue},
      {"one colour is a space on it", all_red, PictureColours::kTrueColour, true, U' ', none, red},
      {"256 colours: cube pens", red_over_blue, PictureColours::k256, true, U'\u2580', indexed(196), indexed(21)},
      {"ASCII: the cell's own colour", all_red, PictureColours::k256, false, U' ', none, indexed(196)},
      {"no colours: the light half", white_over_black, PictureColours::kNone, true, U'\u2580', none, none},
      {"no colours: the other half", black_over_white, PictureColours::kNone, true, U'\u2584', none, none},
      {"no colours, ASCII: half light is mid ramp", white_over_black, PictureColours::kNone, false, U'=', none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IndexedImage image = small_image(4, 4);
    // Replaces the black pixels with the case's own. The list has 16 entries, which matches the 4
    // x 4 size set by small_image.
    image.pixels = c.pixels;
    std::string bytes;
    draw_block_symbols(image, {}, CellBox{0, 0, 1, 1}, PictureSettings{PictureProtocol::kSymbols, c.colours, 0, 0, c.utf8},
                       bytes);
    SymbolTerminal terminal(1, 1);
    terminal.play(bytes);
    EXPECT_EQ(c.glyph, terminal.cell(0, 0).glyph);
    EXPECT_EQ(c.foreground, terminal.cell(0, 0).foreground);
    EXPECT_EQ(c.background, terminal.cell(0, 0).background);
  }
  // The whole picture one colour: without colours nothing stands out.
  IndexedImage flat = small_image(4, 4);
  flat.pixels = white;
  std::string bytes;
  draw_block_symbols(flat, {}, CellBox{0, 0, 1, 1}, PictureSettings{PictureProtocol::kSymbols, PictureColours::kNone, 0, 0, true},
                     bytes);
  // The exact bytes are a cursor move and one space. Even an all-white cell stays blank here,
  // since there is no darker part for it to stand out from, and no SGR sequence is sent.
  EXPECT_EQ("\x1b[1;1H ", bytes);
}

// ---- Pixel protocols ----

struct PixelCase {
  PictureProtocol protocol;
  // A regular expression anchored at the first byte, so nothing may come before the sequence it
  // describes. The image has to start at row 7, column 1, which is the box's 0-based corner 0, 6
  // as the terminal counts it.
  const char* head;  // how the output starts
  // Plain text, not an expression: the string terminator for sixel and kitty, the bell for iTerm2.
  const char* tail;  // how it ends
};

TEST(TerminalPicturePixels, OneImageAtTheBoxCorner) {
  // 80 x 43 cells of 10 x 20 pixels: 800 x 600 pixels from row 7, column 1;
  // sixel and iTerm2 keep the bottom row free, which leaves the box as it is.
  const PixelCase cases[] = {
      {PictureProtocol::kSixel, R"(^\x1b\[7;1H\x1bP[0-9;]*q"1;1;800;600[#0-9])", "\x1b\\"},
      {PictureProtocol::kKitty,
       R"(^\x1b_Ga=d,q=2\x1b\\\x1b\[0m(\x1b\[[0-9]+;1H {80}){30}\x1b\[0m\x1b\[7;1H\x1b_Ga=T,[^\x1b]*c=80,r=30)", "\x1b\\"},
      {PictureProtocol::kIterm, R"(^\x1b\[7;1H\x1b\]1337;File=inline=1;size=[0-9]+;width=80;height=30;)", "\a"},
  };
  GraphicsScreen screen;
  draw_field_with_dot(screen, 100, 50);
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "protocol " << static_cast<int>(c.protocol));
    TerminalPicture picture(PictureSettings{c.protocol, PictureColours::kTrueColour, 10, 20});
    const std::string bytes = picture.render(screen, 80, 43);
    // For kitty the image comes after 30 rows of 80 blanks, each with its own cursor move. That is
    // about 2600 bytes, so 4000 are enough to reach the image's keys without searching the whole
    // payload.
    const std::string head = bytes.substr(0, 4000);
    EXPECT_TRUE(std::regex_search(head, std::regex(c.head))) << head.substr(0, 100);
    // The failure message shows the last 20 bytes. The minimum keeps the subtraction from wrapping
    // around when the output is shorter.
    EXPECT_TRUE(bytes.ends_with(c.tail)) << bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 20));
    EXPECT_EQ(bytes, picture.render(screen, 80, 43)) << "not deterministic";
  }
}

// ---- Sixel pixels ----

/// A sixel colour register, in percent.
struct Percent {
  // -1 marks a register that was never defined, so it cannot equal a real percentage of 0 to 100.
  int red = -1, green = -1, blue = -1;
  friend bool operator==(const Percent&, const Percent&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Percent& colour) {
    return out << "(" << colour.red << "%," << colour.green << "%," << colour.blue << "%)";
  }
};

/// A sixel image decoded to pens: raster size, colour registers in
/// percent, and the pen of every pixel (-1 where nothing was drawn).
struct SixelImage {
  int width = 0, height = 0;
  std::vector<int> pens;
  std::vector<Percent> palette = std::vector<Percent>(256);
  // Counts definitions, not distinct registers, so defining one twice raises it by two.
  int registers_defined = 0;
  // Returns null for a pixel nothing was drawn on. Otherwise the pointer leads into this image's
  // palette and is valid only as long as the image is.
  const Percent* colour_at(int x, int y) const {
    const int pen = pens[static_cast<std::size_t>(y * width + x)];
    return pen < 0 ? nullptr : &palette[static_cast<std::size_t>(pen)];
  }
};

// Interprets the sixel stream byte by byte. Without a sixel image in the bytes the result has
// width 0, which the caller checks before it asks for a pixel.
SixelImage decode_sixel(const std::string& bytes) {
  SixelImage image;
  std::size_t at = bytes.find("\x1bP");
  if (at == std::string::npos) return image;
  // The parameters between the introducer and the q are skipped. The picture data starts right
  // after the q.
  at = bytes.find('q', at) + 1;
  // Reads digits from the current position and stops at the first other character, which the
  // caller steps over. No digits at all give 0.
  auto number = [&] {
    int value = 0;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) value = value * 10 + (bytes[at++] - '0');
    return value;
  };
  int pen = 0, x = 0, band = 0;
  while (at < bytes.size() && bytes[at] != '\x1b') {
    const char c = bytes[at++];
    if (c == '"') {
      // Raster attributes are two aspect numbers, not needed here, then width and height. The
      // comma operator fixes the order of the reads, which all move the same position.
      number(), ++at, number(), ++at;
      image.width = number(), ++at;
      image.height = number();
      // Has to come before any picture data: while the width is still 0, the bounds check below
      // drops each pixel.
      image.pens.assign(static_cast<std::size_t>(image.width * image.height), -1);
    } else if (c == '#') {
      // The number alone selects a register. With more parameters, as in #1;2;100;0;0, it also
      // defines it: the 2 for RGB is stepped over and the rest are percentages.
      pen = number();
      if (bytes[at] == ';') {
        ++at, number(), ++at;
        Percent& colour = image.palette[static_cast<std::size_t>(pen)];
        ++image.registers_defined;
        colour.red = number(), ++at;
        colour.green = number(), ++at;
        colour.blue = number();
      }
    } else if (c == '$') {
      // Back to the left edge of the same band, so that another colour can be drawn over the same
      // six rows.
      x = 0;
    } else if (c == '-') {
      // On to the next band, six pixel rows further down.
      x = 0, ++band;
    } else {
      int repeat = 1;
      char data = c;
      // A repeat such as !12~ stands for twelve columns of the character after the count.
      if (c == '!') repeat = number(), data = bytes[at++];
      for (int i = 0; i < repeat; ++i, ++x) {
        for (int bit = 0; bit < 6; ++bit) {
          const int y = band * 6 + bit;
          // A data character less '?' gives six bits with the lowest at the top: '@' is 1, the top
          // pixel, and '~' is 63, all six. The height check matters when the height is no multiple
          // of six: 32 rows take six bands, or 36 rows, and the last four are dropped.
          if (((data - '?') >> bit & 1) && x < image.width && y < image.height) {
            // Clear bits leave a pixel as it was, and a pixel drawn twice keeps the later pen.
            image.pens[static_cast<std::size_t>(y * image.width + x)] = pen;
          }
        }
      }
    }
  }
  return image;
}

/// Two hundred colour bands, none of them red, and the dot: a picture whose
/// colours compete for a sixel palette, as the map's do.
void draw_bands_with_dot(GraphicsScreen& screen, int dot_x, int dot_y) {
  for (int attribute = 16; attribute < 216; ++attribute) {
    // Green and blue run from 20 to 63, so no band comes near pure red, whatever its red part.
    // Attribute 16, for example, gets red 16, green 20 + 112 % 44 = 44 and blue 20 + 208 % 44 =
    // 52.
    const std::int32_t red = attribute % 64, green = 20 + attribute * 7 % 44, blue = 20 + attribute * 13 % 44;
    screen.set_palette(attribute, red + 256 * green + 65536 * blue);
  }
  for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
    // The diagonal sum x + y is at most 518, and 518 * 200 / 520 = 199, so the attributes used are
    // 16 to 215, just those given a colour above.
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) screen.set_pixel(x, y, static_cast<std::uint8_t>(16 + (x + y) * 200 / 520));
  }
  // The dot is drawn after the bands, which cover the whole screen and would paint over it.
  screen.set_palette(255, 63);
  const auto centre_x = static_cast<std::int16_t>(dot_x + 2);
  const auto centre_y = static_cast<std::int16_t>(dot_y + 2);
  screen.draw_circle(centre_x, centre_y, 2, 255);
  screen.flood_fill(centre_x, centre_y, 255, 255);
}

struct SixelCase {
  int columns, rows, cell_width, cell_height;
  int dot_x, dot_y;
};

/// The 6-bit component that a sixel percentage stands for.
int six_bits_of_percent(int percent) { return (percent * 63 + 50) / 100; }

// Decodes the image and compares each pixel away from the dot with the screen pixel it was scaled
// from. The bands and the dot need up to 201 colours, which fit into 256 registers, so no colour
// may be merged with another.
TEST(TerminalPictureSixel, EveryPixelInItsOwnRegisterAndTheDotPureRed) {
  const SixelCase cases[] = {
      {80, 43, 10, 20, 100, 50},
      {80, 43, 8, 16, 310, 190},
      // 40 x 32 pixels: a sampling every 8 columns and 6 rows steps over a
      // dot at 1..5 unless it is widened.
      {20, 12, 2, 4, 1, 1},
  };
  for (const SixelCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows << " cells of " << c.cell_width << " x "
                                    << c.cell_height << ", dot at " << c.dot_x << "," << c.dot_y);
    GraphicsScreen screen;
    draw_bands_with_dot(screen, c.dot_x, c.dot_y);
    TerminalPicture picture(PictureSettings{PictureProtocol::kSixel, PictureColours::k256, c.cell_width, c.cell_height});
    const SixelImage image = decode_sixel(picture.render(screen, c.columns, c.rows));
    ASSERT_GT(image.width, 0);
    // Scales the centre to image pixels. In the last case it is 3 * 40 / 320 = 0 and 3 * 32 / 200
    // = 0, and image pixel 0, 0 lies over screen pixel 0, 0, outside the dot. It is red only if
    // the dot has been widened.
    const int centre_x = (c.dot_x + 2) * image.width / GraphicsScreen::kWidth;
    const int centre_y = (c.dot_y + 2) * image.height / GraphicsScreen::kHeight;
    const Percent* at_dot = image.colour_at(centre_x, centre_y);
    ASSERT_NE(nullptr, at_dot);
    EXPECT_EQ((Percent{100, 0, 0}), *at_dot);
    int wrong = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const int source_x = x * GraphicsScreen::kWidth / image.width;
        const int source_y = y * GraphicsScreen::kHeight / image.height;
        // The surroundings of the dot, 12 screen pixels each way, are left out because a widened
        // dot covers some of the bands there.
        const bool near_dot = std::abs(source_x - (c.dot_x + 2)) <= 12 && std::abs(source_y - (c.dot_y + 2)) <= 12;
        if (near_dot) continue;
        // Nearest-neighbour: the register of the pixel under the corner,
        // defined from its own 6-bit values.
        const std::uint8_t attribute = screen.pixel(source_x, source_y);
        const Rgb6 want = screen.registers()[attribute];
        const Percent* got = image.colour_at(x, y);
        if (got == nullptr || six_bits_of_percent(got->red) != want.red || six_bits_of_percent(got->green) != want.green ||
            six_bits_of_percent(got->blue) != want.blue) {
          // Counts every wrong pixel but reports the first three, so that a wrong scale does not
          // print hundreds of thousands of lines.
          if (++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y << " of register " << int{attribute};
        }
      }
    }
    EXPECT_EQ(0, wrong);
    // A register for each colour drawn with, and none besides.
    std::set<int> drawn(image.pens.begin(), image.pens.end());
    EXPECT_EQ(0u, drawn.count(-1)) << "pixels left undrawn";
    EXPECT_EQ(static_cast<int>(drawn.size()), image.registers_defined);
  }
}

// ---- kitty and iTerm2: the picture itself, compressed ----

std::string from_base64(const std::string& text) {
  gsize size = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &size);
  // The length is passed because the decoded data can contain zero bytes, where a plain C string
  // would end. The bytes are copied, so the buffer GLib allocated can be freed right after.
  std::string out(reinterpret_cast<const char*>(bytes), size);
  g_free(bytes);
  return out;
}

/// Whether `rgb` (8 bits a component) is the register's colour.
bool is_register_colour(const Rgb6& want, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Goes back from 8 bits to 6 with rounding, which allows for different ways of scaling up: 168
  // to 172 all give 42, so 170 passes however it was reached.
  auto six = [](std::uint8_t eight) { return (eight * 63 + 127) / 255; };
  return six(red) == want.red && six(green) == want.green && six(blue) == want.blue;
}

// Takes the output apart in the order a terminal reads it: the delete command, the blanks under
// the image, then the chunks, whose joined data has to unpack to the 320 x 200 screen unscaled.
TEST(TerminalPictureKitty, TheWholePictureOnceCompressedInChunksScaledByTheTerminal) {
  GraphicsScreen screen;
  draw_bands_with_dot(screen, 100, 50);
  // Scattered pixels, so that even compressed the picture takes many chunks.
  for (int y = 0; y < 200; y += 2)
    for (int x = 0; x < 320; x += 3)
      if (screen.pixel(x, y) != 255) screen.set_pixel(x, y, static_cast<std::uint8_t>(16 + (x * 7919 + y * 104729) % 200));
  TerminalPicture picture(PictureSettings{PictureProtocol::kKitty, PictureColours::kTrueColour, 10, 20});
  const std::string bytes = picture.render(screen, 80, 43);
  // The delete, the cursor move, then the image's chunks.
  std::regex chunk("\x1b_G([^;\x1b]*);([^\x1b]*)\x1b\\\\");
  // Pairs of keys and data. The expression asks for a semicolon after the keys, which the delete
  // command lacks, so that one is not collected.
  std::vector<std::pair<std::string, std::string>> chunks;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), chunk); it != std::sregex_iterator(); ++it)
    chunks.emplace_back((*it)[1], (*it)[2]);
  // At least two chunks are needed for the checks on the first, on later ones and on the last to
  // mean anything.
  ASSERT_GE(chunks.size(), 2u);
  EXPECT_TRUE(bytes.starts_with(picture.clear_sequence()));
  // Before the image, which lies under the text, its cells are made blanks
  // of the default background: a terminal may hide the image under cells
  // of any other, the guide's black included.
  const std::size_t image_at = bytes.find("\x1b_Ga=T,");
  ASSERT_NE(std::string::npos, image_at);
  SymbolTerminal cells(80, 43);
  // Only the part between the delete command and the image is replayed, since both of those are
  // sequences that SymbolTerminal fails on.
  cells.play(bytes.substr(picture.clear_sequence().size(), image_at - picture.clear_sequence().size()));
  const CellBox box = fit_picture(80, 43, 10, 20);
  int unpainted = 0;
  for (int row = box.row; row < box.row + box.rows; ++row)
    for (int column = box.column; column < box.column + box.columns; ++column) {
      const Cell& cell = cells.cell(column, row);
      // A cell counts as unpainted if it was never written, holds something other than a space, or
      // has a background other than the default.
      unpainted += cell.writes == 0 || cell.glyph != U' ' || !(cell.background == Pen{});
    }
  EXPECT_EQ(0, unpainted);
  EXPECT_EQ(0, cells.outside_writes());
  std::string payload;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const auto& [keys, data] = chunks[i];
    // The kitty protocol limits the data of a chunk to 4096 bytes. A key m=1 announces more chunks
    // and m=0 ends the image.
    EXPECT_LE(data.size(), 4096u);
    EXPECT_TRUE(keys.ends_with(i + 1 == chunks.size() ? "m=0" : "m=1")) << keys;
    // The image is described once, in the first chunk. Commas are put around the keys and the
    // searched key so that a whole entry has to match: s=320 is not found in s=3200.
    if (i == 0) {
      for (const char* key : {"a=T", "f=24", "o=z", "s=320", "v=200", "c=80", "r=30", "q=2", "C=1", "z=-1"})
        EXPECT_NE(std::string::npos, ("," + keys + ",").find(std::string(",") + key + ",")) << key << " in " << keys;
    } else {
      EXPECT_EQ(std::string::npos, keys.find("a=")) << "a second image";
    }
    payload += data;
  }
  // The chunks are joined before decoding, as they are pieces of one base64 text.
  const std::string compressed = from_base64(payload);
  std::string rgb(320 * 200 * 3, '\0');
  // In and out: zlib takes the room available and leaves the number of bytes written, which has to
  // be the full 320 * 200 * 3 = 192000.
  uLongf size = static_cast<uLongf>(rgb.size());
  ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(rgb.data()), &size,
                             reinterpret_cast<const Bytef*>(compressed.data()), static_cast<uLong>(compressed.size())));
  ASSERT_EQ(rgb.size(), size);
  int wrong = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto at = static_cast<std::size_t>((y * 320 + x) * 3);
      if (!is_register_colour(screen.registers()[screen.pixel(x, y)], static_cast<std::uint8_t>(rgb[at]),
                              static_cast<std::uint8_t>(rgb[at + 1]), static_cast<std::uint8_t>(rgb[at + 2])))
        ++wrong;
    }
  }
  EXPECT_EQ(0, wrong);
  // The centre of the dot at 100, 50 is 102, 52. The s suffix makes a std::string of all three
  // bytes, where a plain literal would end at the first zero.
  EXPECT_EQ("\xff\x00\x00"s, rgb.substr((52 * 320 + 102) * 3, 3)) << "the dot's centre";
}

// Reads the file back with libpng and compares each pixel with the screen. The PNG has to be 320 x
// 200, the screen's own size, as scaling is left to the terminal.
TEST(TerminalPictureIterm, APngOfThePictureScaledByTheTerminal) {
  GraphicsScreen screen;
  draw_bands_with_dot(screen, 100, 50);
  TerminalPicture picture(PictureSettings{PictureProtocol::kIterm, PictureColours::kTrueColour, 10, 20});
  const std::string bytes = picture.render(screen, 80, 43);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(bytes, match, std::regex("size=([0-9]+);[^:]*:([A-Za-z0-9+/=]*)\a$")));
  const std::string file = from_base64(match[2]);
  // The announced size is that of the decoded file, not of its base64 text.
  EXPECT_EQ(std::to_string(file.size()), match[1].str());
  png_image png{};
  // libpng's simplified interface wants a zeroed structure with the version set before the first
  // call.
  png.version = PNG_IMAGE_VERSION;
  ASSERT_NE(0, png_image_begin_read_from_memory(&png, file.data(), file.size()));
  ASSERT_EQ(320u, png.width);
  ASSERT_EQ(200u, png.height);
  // Set between the two read calls: the size of the buffer is computed from it, and the second
  // call converts the pixels to it.
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  ASSERT_NE(0, png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr));
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const auto at = static_cast<std::size_t>((y * 320 + x) * 3);
      if (!is_register_colour(screen.registers()[screen.pixel(x, y)], rgb[at], rgb[at + 1], rgb[at + 2])) ++wrong;
    }
  EXPECT_EQ(0, wrong);
}

// ---- A screen of nothing but printed text ----

struct TextCase {
  PictureProtocol protocol;
  PictureColours colours;
  bool utf8;
  // Depends on the colours in use: red is a direct 255, 0, 0, pen 196 of the cube, or pen 1 of the
  // sixteen. With no colours both pens stay the default.
  Pen foreground;  // the text's colour as the terminal is given it
  Pen ground;      // register 0's colour (the PC's blue), as the background
};

// Whatever the protocol, a screen that holds printed text alone comes out as characters that
// SymbolTerminal can replay. An image sequence among them would make the replay fail.
TEST(TerminalPictureText, PrintedTextAloneIsSentAsTextAndNotAsAPicture) {
  const TextCase cases[] = {
      {PictureProtocol::kKitty, PictureColours::kTrueColour, true, {Pen::kDirect, 0, {255, 0, 0}}, {Pen::kDirect, 0, {0, 0, 170}}},
      {PictureProtocol::kSixel, PictureColours::k256, true, indexed(196), indexed(19)},
      {PictureProtocol::kIterm, PictureColours::k256, true, indexed(196), indexed(19)},
      {PictureProtocol::kSymbols, PictureColours::k16, false, indexed(1), indexed(4)},
      {PictureProtocol::kSymbols, PictureColours::k8, true, indexed(1), indexed(4)},
      {PictureProtocol::kSymbols, PictureColours::kNone, false, {}, {}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "protocol " << static_cast<int>(c.protocol) << ", colours "
                                    << static_cast<int>(c.colours));
    GraphicsScreen screen;
    screen.set_palette(255, 63);
    screen.set_palette(0, 42 * 65536);
    screen.set_color(255);
    screen.print_line("Updating DAC registers...");
    // Row 3 and column 11, counted from 1. That puts the run at terminal column 10 * 2 = 20 and at
    // row 2 * 30 / 25 = 2 of the box.
    screen.move_text_cursor(3, 11);
    screen.print_text("\x10 x");  // the PC's pointer: a triangle, or > in ASCII
    TerminalPicture picture(PictureSettings{c.protocol, c.colours, 10, 20, c.utf8});
    const std::string bytes = picture.render(screen, 80, 43);
    ASSERT_TRUE(bytes.starts_with(picture.clear_sequence()));
    // The clear sequence is cut off first, because kitty's delete command is not one the grid
    // understands.
    SymbolTerminal terminal(80, 43);
    terminal.play(bytes.substr(picture.clear_sequence().size()));
    EXPECT_EQ(0, terminal.outside_writes());
    // 40 x 25 characters over the box of 80 x 30 (kitty, the rows all
    // usable) or 80 x 30 of 42 rows, from row 6 or 7: two columns a
    // character, and a row of text on row 1 of the box.
    const CellBox box = fit_picture(80, c.protocol == PictureProtocol::kKitty ? 43 : 42, 10, 20);
    std::u32string first_line;
    // Only the start of a run is scaled to the box. Its letters follow in neighbouring columns,
    // which is why 25 cells hold the whole line and the x below is at 22, two after the pointer at
    // 20.
    for (int column = 0; column < 25; ++column) first_line += terminal.cell(column, box.row).glyph;
    EXPECT_EQ(U"Updating DAC registers...", first_line);
    EXPECT_EQ(c.foreground, terminal.cell(0, box.row).foreground);
    EXPECT_EQ(c.utf8 ? U'\u25BA' : U'>', terminal.cell(20, box.row + 2 * box.rows / 25).glyph);
    EXPECT_EQ(U'x', terminal.cell(22, box.row + 2 * box.rows / 25).glyph);
    // The whole area in the screen's colour 0, under the text and around it.
    int wrong = 0;
    for (int row = box.row; row < box.row + box.rows; ++row)
      for (int column = box.column; column < box.column + box.columns; ++column)
        if (!(terminal.cell(column, row).background == c.ground) && ++wrong <= 3)
          ADD_FAILURE() << "cell " << column << "," << row << ": " << terminal.cell(column, row).background;
    EXPECT_EQ(0, wrong);
  }
}

// One pixel far from the text is enough to have the screen sent as an image, since text output
// could not show it.
TEST(TerminalPictureText, AnythingDrawnBesideTheTextMakesItAPicture) {
  GraphicsScreen screen;
  screen.set_palette(255, 63);
  screen.set_color(255);
  screen.print_line("Updating DAC registers...");
  screen.set_pixel(300, 190, 4);
  TerminalPicture picture(PictureSettings{PictureProtocol::kKitty, PictureColours::kTrueColour, 10, 20});
  EXPECT_NE(std::string::npos, picture.render(screen, 80, 43).find("a=T,"));
}

// The fatal report over the map: its line, longer than the grid's 40
// columns, and the prompt below it, must be read in the terminal, on top of
// the picture, the wrapped line whole where the box has the room.
TEST(TerminalPictureText, TextPrintedOverAPictureIsWrittenOnItAsText) {
  // 59 characters: they fit one row of 80 or 60 columns but not of 50. On the 40 column grid the
  // text breaks after 40, leaving 19 for the next row.
  const std::string line = "Path/File access error in line 1 of module KSTVPK20 at 1A2B";
  struct Case {
    int columns;       // of the terminal
    bool whole;        // the wrapped line on one row
  } cases[] = {{80, true}, {60, true}, {50, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << " columns");
    GraphicsScreen screen;
    for (int y = 0; y < GraphicsScreen::kHeight; ++y)
      for (int x = 0; x < GraphicsScreen::kWidth; ++x) screen.set_pixel(x, y, static_cast<std::uint8_t>(1 + (x / 7 + y / 5) % 3));
    screen.move_text_cursor(3, 1);
    screen.print_line(line);
    // An empty line between the two. The long line takes grid rows 3 and 4, this one row 5, and
    // the prompt starts on row 6.
    screen.print_line("");
    screen.print_text("Hit any key to return to system");
    TerminalPicture picture(PictureSettings{PictureProtocol::kSymbols, PictureColours::k256, 0, 0, true});
    SymbolTerminal terminal(c.columns, 43);
    terminal.play(picture.render(screen, c.columns, 43));
    EXPECT_EQ(0, terminal.outside_writes());
    const CellBox box = fit_picture(c.columns, 43, 0, 0);
    // Reads text back from the cells of a 1-based grid row, whose place in the box is (row - 1) *
    // rows / 25. With 80 columns the box has 30 rows, so grid row 6 is its row 6, counted from 0.
    // The cast to char is enough for the ASCII text used here.
    auto text = [&](int grid_row, int from, std::size_t length) {
      std::string got;
      for (int column = from; column < from + static_cast<int>(length); ++column)
        got += static_cast<char>(terminal.cell(box.column + column, box.row + (grid_row - 1) * box.rows / 25).glyph);
      return got;
    };
    if (c.whole) {
      EXPECT_EQ(line, text(3, 0, line.size()));
    } else {
      EXPECT_EQ(line.substr(0, 40), text(3, 0, 40));
      // The break stays where the grid had it, after 40 characters, and not at the terminal's 50
      // columns.
      EXPECT_EQ(line.substr(40), text(4, 0, line.size() - 40));
    }
    EXPECT_EQ("Hit any key to return to system", text(6, 0, 31));
    EXPECT_EQ(indexed(231), terminal.cell(box.column, box.row + 5 * box.rows / 25).foreground) << "white, as printed";
  }
}

// ---- Small features ----

struct FeatureCase {
  const char* what;
  std::int32_t ground, spot;  // register values: red + 256 green + 65536 blue, 6 bits each
  // The spot's rectangle in screen pixels.
  int left, top, width, height;
  bool feature;
};

// A feature is at most 8 pixels each way and differs clearly from what surrounds it. 8 x 8 is
// still found and 9 in either direction is not. Red 60 on red 63 is too close to count, small as
// the spot is.
TEST(SmallFeatures, ASpotOfItsOwnColourThatStandsOut) {
  constexpr std::int32_t kBlue = 42 * 65536, kRed = 63, kDarkRed = 40, kGreen = 30 * 256;
  const FeatureCase cases[] = {
      {"red dot on blue", kBlue, kRed, 100, 50, 5, 5, true},
      {"red dot on green", kGreen, kRed, 100, 50, 5, 5, true},
      {"in the corner", kBlue, kRed, 0, 0, 5, 5, true},
      {"one pixel", kBlue, kRed, 200, 150, 1, 1, true},
      {"8 x 8", kBlue, kRed, 10, 10, 8, 8, true},
      {"9 wide", kBlue, kRed, 10, 10, 9, 2, false},
      {"9 high", kBlue, kRed, 10, 10, 2, 9, false},
      {"a shade of the ground", kRed, kDarkRed + 20, 100, 50, 5, 5, false},
  };
  for (const FeatureCase& c : cases) {
    SCOPED_TRACE(c.what);
    GraphicsScreen screen;
    // Register 3 is the ground and register 9 the spot, so the index reported below has to be 9.
    screen.set_palette(3, c.ground);
    screen.set_palette(9, c.spot);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) screen.set_pixel(x, y, 3);
    for (int y = c.top; y < c.top + c.height; ++y)
      for (int x = c.left; x < c.left + c.width; ++x) screen.set_pixel(x, y, 9);
    const std::vector<SmallFeature> features = small_features(image_of(screen));
    ASSERT_EQ(c.feature ? 1u : 0u, features.size());
    if (c.feature) {
      EXPECT_EQ(9, features[0].index);
      EXPECT_EQ(c.left, features[0].left);
      // The bounds are inclusive: a spot 5 high from row 50 ends at row 54.
      EXPECT_EQ(c.top + c.height - 1, features[0].bottom);
    }
  }
}

// Both pixels use register 9, so what spans them is 291 pixels wide, far beyond the limit. They
// are not reported one by one either.
TEST(SmallFeatures, TwoSpotsFarApartAreNotOne) {
  GraphicsScreen screen;
  screen.set_palette(9, 63);
  screen.set_pixel(10, 10, 9);
  screen.set_pixel(300, 10, 9);
  EXPECT_TRUE(small_features(image_of(screen)).empty());
}

// Without knowing which register the guide draws its dot in, the host
// finds it, and only it, on the bundled map wherever a park lies.
TEST(SmallFeatures, EveryParksDotOnTheBundledMapAndNothingElse) {
  if (!testing::have_bundled_map()) GTEST_SKIP() << "no bundled map";
  GraphicsScreen map;
  testing::load_bundled_map(map);
  // Nothing may be found on the bare map, so whatever the loop finds comes from the dot it has
  // drawn.
  EXPECT_TRUE(small_features(image_of(map)).empty()) << "the map alone";
  const std::vector<std::pair<int, int>> dots = testing::bundled_dots();
  // Keeps the test from passing on an empty or very short list of dots.
  ASSERT_GE(dots.size(), 50u);
  for (const auto& [x, y] : dots) {
    // A fresh copy for each park, so that the dots do not pile up. Several dots in one register
    // would not count as one small spot.
    GraphicsScreen screen = map;
    testing::draw_dot(screen, x, y);
    const std::vector<SmallFeature> features = small_features(image_of(screen));
    ASSERT_EQ(1u, features.size()) << "park at " << x << "," << y;
    // A dot is 5 pixels each way and the bounds are inclusive, hence 4 more than the corner.
    EXPECT_EQ((std::array{x, y, x + 4, y + 4}),
              (std::array{features[0].left, features[0].top, features[0].right, features[0].bottom}));
  }
}

}  // namespace
}  // namespace kpg
