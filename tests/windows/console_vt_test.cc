// The picture as VT text for a console that interprets VT sequences: the
// exact text for small grids, its pieces for WriteConsoleW, and the cells
// themselves against the terminal host's 24-bit half blocks for the same
// screen.
#include "host/windows/console_vt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/graphics_screen.h"
#include "host/terminal/half_blocks.h"
#include "host/terminal/picture_modules.h"
#include "host/terminal/terminal_picture.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/bundled_map.h"

namespace kpg {

// Prints a cell as `U+2580 (255,0,0) on (0,0,255)` for the failure messages of the cell-by-cell
// comparisons.
std::ostream& operator<<(std::ostream& out, const ColourCell& cell) {
  // The colour parts are bytes, which a stream would print as characters, so each is widened to
  // int first. The stream is returned so that the call can be chained.
  auto rgb = [&](Rgb8 c) -> std::ostream& {
    return out << "(" << int{c.red} << "," << int{c.green} << "," << int{c.blue} << ")";
  };
  // The glyph goes through an integer because a narrow stream takes no char32_t. std::dec has to
  // follow it, or the colours would come out in hex as well.
  out << "U+" << std::hex << static_cast<std::uint32_t>(cell.glyph) << std::dec << " ";
  rgb(cell.foreground) << " on ";
  return rgb(cell.background);
}

namespace {

constexpr Rgb8 kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 128, 0}, kWhite{255, 255, 255};
constexpr char32_t kUpper = U'\u2580';

/// Text as UTF-16 from UTF-8, so that the expected texts read as written.
std::u16string utf16(std::string_view utf8) {
  // Expects well-formed UTF-8: the continuation bytes are read without a check that they are
  // there.
  std::u16string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    // The lead byte alone gives the length: below 0x80 one byte, from 0xF0 four, from 0xE0 three,
    // otherwise two.
    const int length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. E2 96 80 starts as 2, becomes 0x96 with the second byte and 0x2580 with the third.
    char32_t code = length == 1 ? byte : byte & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) code = code << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
    at += static_cast<std::size_t>(length);
    // Beyond 16 bits the code becomes a surrogate pair. U+1FB8C less 0x10000 is 0xFB8C: its upper
    // bits, 0x3E, give D83E and its lower ten, 0x38C, give DF8C.
    if (code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

// Makes UTF-16 text readable in a failure: an escape shows as \e, other units outside printable
// ASCII as their decimal number, so U+2580 is <9600> and a surrogate pair is two such numbers.
std::string printable(std::u16string_view text) {
  std::string out;
  for (const char16_t unit : text) {
    if (unit == 0x1b) out += "\\e";
    else if (unit >= 0x20 && unit < 0x7F) out += static_cast<char>(unit);
    else {
      out += '<';
      out += std::to_string(unit);
      out += '>';
    }
  }
  return out;
}

/// Where each escape sequence or character of `text` begins: an ESC [
/// runs to its final character (0x40..0x7E), a surrogate pair is one.
std::vector<bool> unit_starts(std::u16string_view text) {
  // One entry more than the text has units, so that the end of the text can be looked up like any
  // other boundary.
  std::vector<bool> starts(text.size() + 1, false);
  std::size_t at = 0;
  while (at < text.size()) {
    starts[at] = true;
    if (text[at] == 0x1b) {
      // Both ESC and [ are skipped before the search, since [ is 0x5B and would itself pass for a
      // final character.
      at += 2;
      while (at < text.size() && (text[at] < 0x40 || text[at] > 0x7E)) ++at;
      ++at;
    } else if (text[at] >= 0xD800 && text[at] < 0xDC00) {
      at += 2;
    } else {
      ++at;
    }
  }
  // The end counts as a boundary. The last sequence is measured against it, and a search for the
  // next start stops there.
  starts[text.size()] = true;
  return starts;
}

/// Plays CSI row;column H, SGR 0 and 38;2 / 48;2, and characters (UTF-16
/// or code points) onto a grid that does not wrap, as the console takes
/// the text with wrapping off; anything else is a failure.
class DirectColourConsole {
 public:
  // A cell as last drawn, and how often it was drawn; the count shows cells left out or written
  // twice.
  struct Cell {
    ColourCell shown;
    int writes = 0;
  };

  DirectColourConsole(int columns, int rows) : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

  // Reads the text one sequence or character at a time. The assertions return only from the
  // function they stand in, so a failure inside control() is recorded but playing goes on.
  void play(std::u32string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      if (text[at] == 0x1b) {
        ASSERT_LT(at + 1, text.size());
        ASSERT_EQ(U'[', text[at + 1]) << "not a CSI sequence at " << at;
        std::size_t end = at + 2;
        // Starts with one zero, so a missing parameter reads as 0: ESC[m is taken as ESC[0m, and
        // 38; as 38 and 0.
        std::vector<int> values{0};
        for (; end < text.size() && (text[end] == U';' || (text[end] >= U'0' && text[end] <= U'9')); ++end) {
          if (text[end] == U';') values.push_back(0);
          else values.back() = values.back() * 10 + static_cast<int>(text[end] - U'0');
        }
        ASSERT_LT(end, text.size());
        control(text[end], values);
        at = end + 1;
      } else {
        ASSERT_GE(text[at], U' ') << "control character " << static_cast<int>(text[at]) << " at " << at;
        put(text[at++]);
      }
    }
  }

  // Joins surrogate pairs into code points before playing, so that a pair fills one cell and moves
  // the cursor by one column.
  void play(std::u16string_view text) {
    std::u32string codes;
    for (std::size_t at = 0; at < text.size(); ++at) {
      const char16_t unit = text[at];
      if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < text.size()) {
        // The increment inside the expression also consumes the low half: D83E DF8C gives 0x10000
        // + 0xF800 + 0x38C, which is U+1FB8C.
        codes += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (text[++at] - 0xDC00));
      } else {
        codes += unit;
      }
    }
    play(std::u32string_view(codes));
  }

  void play_utf8(std::string_view bytes) {
    std::u32string codes;
    for (const char16_t unit : utf16(bytes)) codes += unit;  // the map's glyphs are all in the BMP
    play(std::u32string_view(codes));
  }

  const Cell& cell(int column, int row) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  int outside_writes() const { return outside_writes_; }
  // True only when both colours have been set since the last reset, so false after a final SGR 0.
  bool colours_known() const { return foreground_set_ && background_set_; }

 private:
  void control(char32_t final, const std::vector<int>& values) {
    if (final == U'H') {
      // Positions in the sequence count from 1 and here from 0. A parameter of 0 or one left out
      // means 1, the first row or column.
      row_ = std::max(values[0], 1) - 1;
      column_ = values.size() > 1 ? std::max(values[1], 1) - 1 : 0;
      return;
    }
    ASSERT_EQ(U'm', final) << "unexpected CSI final " << static_cast<int>(final);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] == 0) {
        // A reset drops only the flags. The old colours stay stored, but put() makes a cell that
        // needs an unset one match nothing.
        foreground_set_ = background_set_ = false;
        continue;
      }
      ASSERT_TRUE(values[i] == 38 || values[i] == 48) << "unexpected SGR " << values[i];
      // A colour takes five values: 38 or 48, then 2, red, green and blue. All must be present
      // before they are read.
      ASSERT_LT(i + 4, values.size());
      ASSERT_EQ(2, values[i + 1]);
      const Rgb8 rgb{static_cast<std::uint8_t>(values[i + 2]), static_cast<std::uint8_t>(values[i + 3]),
                     static_cast<std::uint8_t>(values[i + 4])};
      if (values[i] == 38) {
        foreground_ = rgb;
        foreground_set_ = true;
      } else {
        background_ = rgb;
        background_set_ = true;
      }
      // With the loop's own step this passes the five values of one colour. In
      // 38;2;255;0;0;48;2;0;0;255 the second colour is therefore found at index 5.
      i += 4;
    }
  }

  void put(char32_t glyph) {
    if (column_ >= columns_ || row_ >= rows_) {
      // Counted rather than wrapped or clamped, so a row that is too long shows up in
      // outside_writes() and leaves the next row alone.
      ++outside_writes_;
    } else {
      Cell& target = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
      target.shown = {glyph, foreground_, background_};
      ++target.writes;
      // What shows in a cell drawn with a colour left unset is the
      // console's own; such a cell matches nothing expected.
      if (!background_set_ || (glyph != U' ' && !foreground_set_)) target.shown.glyph = 0;
    }
    // Moves on even past the edge, so every further character of an overlong row is counted until
    // the next placement.
    ++column_;
  }

  int columns_, rows_;
  std::vector<Cell> cells_;
  // The cursor counts from 0 and begins at the top left, before any placement is played.
  int column_ = 0, row_ = 0;
  Rgb8 foreground_{}, background_{};
  bool foreground_set_ = false, background_set_ = false;
  int outside_writes_ = 0;
};

/// What a cell shows: its glyph and background, and its foreground only
/// where a glyph draws in it.
bool looks_alike(const ColourCell& a, const ColourCell& b) {
  // A space draws nothing in its foreground, and vt_picture leaves that colour unset for one, so
  // comparing it would report differences that cannot be seen.
  return a.glyph == b.glyph && a.background == b.background && (a.glyph == U' ' || a.foreground == b.foreground);
}

TEST(ConsoleVtText, EachRowPlacedColoursOnlyWhereTheyChangeAndAResetAtTheEnd) {
  struct Case {
    const char* what;
    int columns, rows;
    std::vector<ColourCell> cells;
    const char* text;
  };
  const Case cases[] = {
      {"one colour pair for a whole row", 3, 1,
       {{kUpper, kRed, kBlue}, {kUpper, kRed, kBlue}, {kUpper, kRed, kBlue}},
       "\x1b[1;1H\x1b[38;2;255;0;0;48;2;0;0;255m\u2580\u2580\u2580\x1b[0m"},
      {"a space sets only its background; the glyph after it only the foreground it lacks", 3, 1,
       {{U' ', kBlue, kBlue}, {kUpper, kRed, kBlue}, {kUpper, kGreen, kBlue}},
       "\x1b[1;1H\x1b[48;2;0;0;255m \x1b[38;2;255;0;0m\u2580\x1b[38;2;0;128;0m\u2580\x1b[0m"},
      {"a space keeps the foreground in force, whatever its own", 3, 1,
       {{kUpper, kRed, kBlue}, {U' ', kGreen, kGreen}, {kUpper, kRed, kBlue}},
       "\x1b[1;1H\x1b[38;2;255;0;0;48;2;0;0;255m\u2580\x1b[48;2;0;128;0m \x1b[48;2;0;0;255m\u2580\x1b[0m"},
      {"the colours carry over to the next row, placed by itself", 2, 2,
       {{kUpper, kRed, kBlue}, {kUpper, kRed, kBlue}, {kUpper, kRed, kBlue}, {U'A', kWhite, kBlue}},
       "\x1b[1;1H\x1b[38;2;255;0;0;48;2;0;0;255m\u2580\u2580\x1b[2;1H\u2580\x1b[38;2;255;255;255mA\x1b[0m"},
      {"text and a glyph beyond the 16 bits as a surrogate pair", 3, 1,
       {{U'O', kWhite, kGreen}, {U'K', kWhite, kGreen}, {U'\U0001FB8C', kWhite, kGreen}},
       "\x1b[1;1H\x1b[38;2;255;255;255;48;2;0;128;0mOK\U0001FB8C\x1b[0m"},
      {"control characters as glyphs are spaces, never sequences of their own", 3, 1,
       {{U'\x1b', kWhite, kGreen}, {U'\r', kWhite, kGreen}, {U'\x85', kWhite, kGreen}},
       "\x1b[1;1H\x1b[48;2;0;128;0m   \x1b[0m"},
      {"too few cells for the size: nothing", 2, 2, {{kUpper, kRed, kBlue}}, ""},
      {"no cells", 0, 0, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string text = vt_picture(c.cells, c.columns, c.rows);
    // Both sides go through printable(), so a mismatch shows the escape sequences as text instead
    // of sending them to the terminal that runs the test.
    EXPECT_EQ(printable(utf16(c.text)), printable(text));
  }
}

/// The text of a picture with many colour changes and some glyphs in
/// surrogate pairs: the bundled map's, or a striped one without it.
std::u16string busy_text() {
  GraphicsScreen screen;
  if (testing::have_bundled_map()) {
    testing::load_bundled_map(screen);
  } else {
    // Diagonal stripes three pixels wide that move on by one colour every five lines, through all
    // 16 attributes, to make the colours change often along a row.
    for (int y = 0; y < GraphicsScreen::kHeight; ++y)
      for (int x = 0; x < GraphicsScreen::kWidth; ++x) screen.set_pixel(x, y, static_cast<std::uint8_t>((x / 3 + y / 5) % 16));
  }
  std::vector<ColourCell> cells = colour_cells(screen, 40, 12);
  // Every seventh cell, from the first on, gets a glyph that needs a surrogate pair and keeps its
  // colours, so pairs are spread among the sequences that a cut could hit.
  for (std::size_t k = 0; k < cells.size(); k += 7) cells[k].glyph = U'\U0001FB8C';
  return vt_picture(cells, 40, 12);
}

TEST(ConsoleVtText, PiecesNeverCutASequenceOrASurrogatePairAtAnyLimit) {
  const std::u16string text = busy_text();
  const std::vector<bool> starts = unit_starts(text);
  // Finds the longest sequence as the greatest distance between neighbouring starts; position 0
  // has no start before it.
  std::size_t longest_unit = 0;
  for (std::size_t at = 0, last = 0; at <= text.size(); ++at)
    if (starts[at] && at > 0) {
      longest_unit = std::max(longest_unit, at - last);
      last = at;
    }
  // One colour takes at most 19 units (ESC[38;2;255;255;255m) and both together at most 36, so
  // more than 30 can only be a two-colour sequence.
  ASSERT_GT(longest_unit, 30u) << "the text holds a two-colour sequence";
  std::vector<std::size_t> limits;
  // These limits run from below the shortest sequence to well above the longest, so both the
  // oversized single piece and the filled piece are met.
  for (std::size_t limit = 1; limit <= 300; ++limit) limits.push_back(limit);
  for (const std::size_t limit : {511u, 1000u, 4096u, 65536u}) limits.push_back(limit);
  for (const std::size_t limit : limits) {
    SCOPED_TRACE(limit);
    const std::vector<std::u16string_view> pieces = vt_pieces(text, limit);
    std::u16string joined;
    std::size_t at = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const std::u16string_view piece = pieces[k];
      ASSERT_FALSE(piece.empty());
      ASSERT_TRUE(starts[at]) << "piece " << k << " starts inside a sequence or a pair, at " << at;
      // Longer than the limit only as one sequence alone; and full: the
      // next piece's first sequence would not have fitted.
      std::size_t units = 0;
      // Counts the sequences and characters that begin in the piece; as the piece begins on a
      // start, 1 means that it holds a single one.
      for (std::size_t i = at; i < at + piece.size(); ++i) units += starts[i] ? 1 : 0;
      if (piece.size() > limit) {
        ASSERT_EQ(1u, units) << "piece " << k << " of " << piece.size();
      }
      if (k + 1 < pieces.size()) {
        // The piece's end is itself the next start, so the search begins one unit later and finds
        // where that next sequence ends.
        std::size_t next_end = at + piece.size() + 1;
        while (!starts[next_end]) ++next_end;
        // With a limit of 40, a 6-unit ESC[1;1H before a 36-unit colour sequence must stand alone,
        // as the two make 42.
        ASSERT_GT(next_end - at, limit) << "piece " << k << " could have held the next sequence";
      }
      joined += piece;
      at += piece.size();
    }
    // The pieces in order must give back the whole text, with nothing lost, repeated or moved.
    ASSERT_EQ(text, joined);
  }
  // A text exactly as long as the limit still fits in one piece.
  EXPECT_EQ(1u, vt_pieces(text, text.size()).size());
  EXPECT_TRUE(vt_pieces(u"", 10).empty());
}

/// A screen of the map with a park's dot and a line of text over it, or a
/// screen of printed text alone.
void draw_screen(GraphicsScreen& screen, bool text_only) {
  // The map and the dot come first because the text is printed over them.
  if (!text_only) {
    testing::load_bundled_map(screen);
    testing::draw_dot(screen, 150, 90);
  }
  screen.set_color(14);
  screen.move_text_cursor(3, 5);
  // At 57 characters it is longer than the 36 columns left from column 5 of the 40-column grid, so
  // 21 of them go onto the next line.
  screen.print_text("A LINE THAT THE GRID WRAPS AT ITS LAST COLUMN, READ WHOLE");
  screen.set_color(12);
  screen.move_text_cursor(25, 30);
  // Code 0x10 is a control code that the PC's character set shows as a glyph, so it must arrive in
  // the cells as a drawn character. The text ends at column 37 and does not wrap.
  screen.print_text("\x10 BOTTOM");
}

TEST(ConsoleVtText, TheCellsAreTheTerminalHostsTrueColourHalfBlocksAndTheTextDrawsThemExactly) {
  if (!testing::have_bundled_map()) GTEST_SKIP() << "no bundled map";
  const testing::TempFolder no_modules;
  struct Case {
    int columns, rows;
    bool text_only;
  };
  for (const Case& c : {Case{80, 43, false}, Case{80, 25, false}, Case{132, 50, false}, Case{80, 43, true}}) {
    SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows << (c.text_only ? ", text only" : ""));
    GraphicsScreen screen;
    draw_screen(screen, c.text_only);
    // The terminal host's own drawing, its box placed at its corner.
    TerminalPicture picture(PictureSettings{PictureProtocol::kSymbols, PictureColours::kTrueColour, 0, 0, true},
                            std::make_shared<PictureModules>(no_modules.path()));
    // Any other protocol would send something other than the characters and colours that
    // DirectColourConsole can play.
    ASSERT_EQ(PictureProtocol::kSymbols, picture.protocol());
    const CellBox box = fit_picture(c.columns, c.rows, 0, 0);
    // This grid has the full size while the cells are made for the fitted box alone, so the
    // comparison shifts by the box's column and row.
    DirectColourConsole terminal(c.columns, c.rows);
    terminal.play_utf8(picture.render(screen, c.columns, c.rows));
    const std::vector<ColourCell> cells = colour_cells(screen, box.columns, box.rows);
    ASSERT_EQ(static_cast<std::size_t>(box.columns * box.rows), cells.size());
    int wrong = 0, blocks = 0, text = 0;
    for (int row = 0; row < box.rows; ++row)
      for (int column = 0; column < box.columns; ++column) {
        const ColourCell& want = terminal.cell(box.column + column, box.row + row).shown;
        const ColourCell& got = cells[static_cast<std::size_t>(row * box.columns + column)];
        blocks += got.glyph == kUpper;
        text += got.glyph != kUpper && got.glyph != U' ';
        // The count goes up only for cells that differ. Each one is counted, but just the first
        // five are printed, so a wholly wrong picture does not flood the log.
        if (!looks_alike(want, got) && ++wrong <= 5)
          ADD_FAILURE() << "cell " << column << ", " << row << ": " << got << ", the terminal's " << want;
      }
    EXPECT_EQ(0, wrong);
    // Printed text alone must give characters and spaces, with no half block. With the map, over a
    // quarter of the cells must be half blocks, so that two blank pictures cannot pass as alike.
    if (c.text_only) EXPECT_EQ(0, blocks);
    else EXPECT_GT(blocks, box.columns * box.rows / 4) << "the map is in half blocks";
    EXPECT_GT(text, 20) << "the printed text is in the cells";

    // The console's text draws every cell once, in its colours, never past
    // the last column.
    DirectColourConsole console(box.columns, box.rows);
    console.play(std::u16string_view(vt_picture(cells, box.columns, box.rows)));
    EXPECT_EQ(0, console.outside_writes());
    EXPECT_FALSE(console.colours_known()) << "the colours are reset at the end";
    wrong = 0;
    for (int row = 0; row < box.rows; ++row)
      for (int column = 0; column < box.columns; ++column) {
        const DirectColourConsole::Cell& shown = console.cell(column, row);
        const ColourCell& want = cells[static_cast<std::size_t>(row * box.columns + column)];
        // A cell never drawn has 0 writes and one drawn over has 2 or more; both fail even if the
        // cell looks right in the end.
        if ((shown.writes != 1 || !looks_alike(want, shown.shown)) && ++wrong <= 5)
          ADD_FAILURE() << "cell " << column << ", " << row << " written " << shown.writes << " times: " << shown.shown
                        << ", expected " << want;
      }
    EXPECT_EQ(0, wrong);
  }
}

}  // namespace
}  // namespace kpg
