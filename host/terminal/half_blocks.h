// The graphics screen laid out in character cells, before any bytes are
// chosen for it: which colours each cell's two halves take, where the text
// printed on the 40 x 25 grid lands, and, for a host with 24-bit colours,
// every cell's glyph and colours. The terminal host turns these into its
// escape sequences; the Windows console host, where the console interprets
// them, into its own; so both show the same picture from one rule.
//
// Cells are 0-based, row by row, in a box of `columns` x `rows` whose
// top-left cell is (0, 0); a host places the box where it wants it.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/graphics_screen.h"
#include "host/terminal/indexed_image.h"

namespace kpg {

/// One cell of the picture as colour indexes of the image: its top and
/// bottom halves, and the whole cell (where the halves cannot be drawn
/// apart). A cell of a small feature is solid in the feature's colour.
struct HalfBlockCell {
  std::uint8_t top = 0;
  std::uint8_t bottom = 0;
  std::uint8_t whole = 0;
  bool feature = false;
};

/// The picture in `columns` x `rows` cells: each half the index most of its
/// pixels have (on a tie the one met first), so that flat colours stay flat
/// and no colour appears the picture does not have; `whole` likewise over
/// the cell where `with_whole`, else the top's. Every cell that holds a
/// pixel of one of `features` is that feature's.
std::vector<HalfBlockCell> half_block_cells(const IndexedImage& image, const std::vector<SmallFeature>& features,
                                            int columns, int rows, bool with_whole);

/// A run of text printed on the screen's grid, as one piece at its cell:
/// the code page 437 characters and the attribute they were printed in.
struct PrintedRun {
  int row = 0;
  int column = 0;
  std::uint8_t attribute = 0;
  std::vector<std::uint8_t> characters;
  friend bool operator==(const PrintedRun&, const PrintedRun&) = default;
};

/// The printed text of `printed` spread over `columns` x `rows` cells: each
/// run of characters of one attribute starts at its grid cell's place and
/// takes one cell a character, so that it reads as a line rather than as
/// spaced-out letters. A run that the grid wrapped at its last column goes
/// on in the same row while the box has room (a wide box has twice the
/// grid's columns) for all of its next row's part, so that a long line
/// (the fatal report's) is read whole; else that part is a run of its own.
std::vector<PrintedRun> printed_runs(const GraphicsScreen::PrintedText& printed, int columns, int rows);

/// A cell as a host with 24-bit colours shows it.
struct ColourCell {
  char32_t glyph = U' ';
  Rgb8 foreground{};
  Rgb8 background{};
  friend bool operator==(const ColourCell&, const ColourCell&) = default;
};

/// The upper half block for a cell whose halves differ, its foreground the
/// top's colour and its background the bottom's; a space in the one
/// colour where they are alike. A space's foreground is its background.
ColourCell half_block_colours(const IndexedImage& image, const HalfBlockCell& cell);

/// The screen in `columns` x `rows` cells (each at least 1) in 24-bit
/// colour: the picture in half blocks, its small features kept, and the
/// printed text over it in the colours it was printed in, on the screen's
/// background (register 0). A screen holding nothing but printed text is
/// that text on its background, never a picture of its glyphs.
std::vector<ColourCell> colour_cells(const GraphicsScreen& screen, int columns, int rows);

}  // namespace kpg
