/*
 * Lays the graphics screen out in a box of character cells. For the picture, the pixels under each
 * half cell vote on its colour index, then small features overwrite the cells they touch. Printed
 * text is gathered separately into runs placed in the same box. colour_cells stacks the layers:
 * background, picture, then text, each replacing what lies below. Nothing is kept between calls,
 * so the layers line up only because both get the same columns and rows.
 */
#include "host/terminal/half_blocks.h"

#include <algorithm>
#include <array>
#include <utility>

#include "graphics/cp437.h"

namespace kpg {
namespace {

constexpr char32_t kUpperHalf = 0x2580;

/// Pixels [first, last) of `size` that part `part` of `parts` covers; at
/// least one pixel, where the parts are more than the pixels.
std::pair<int, int> span(int part, int parts, int size) {
  // Each part ends where the next begins, so no pixel is skipped. With 50 parts over 25 pixels,
  // part 0 comes out as 0 to 0 and is widened to [0, 1), sharing pixel 0 with part 1.
  const int first = static_cast<int>(static_cast<long long>(part) * size / parts);
  const int last = static_cast<int>(static_cast<long long>(part + 1) * size / parts);
  return {std::min(first, size - 1), std::max(last, first + 1)};
}

/// The index most of the pixels in the rectangle have (on a tie, the one
/// met first).
std::uint8_t most_common(const IndexedImage& image, std::pair<int, int> xs, std::pair<int, int> ys) {
  // 16 bits are enough for a 320 x 200 picture: even one cell over all its 64000 pixels stays
  // below 65535.
  std::array<std::uint16_t, 256> counts{};
  std::uint8_t best = image.at(xs.first, ys.first);
  for (int y = ys.first; y < std::min(ys.second, image.height); ++y) {
    for (int x = xs.first; x < std::min(xs.second, image.width); ++x) {
      const std::uint8_t index = image.at(x, y);
      // A tie goes to the index that reached the shared count first: in 5 7 7 5, 7 gets to 2
      // before 5 does and stays.
      if (++counts[index] > counts[best]) best = index;
    }
  }
  return best;
}

}  // namespace

std::vector<HalfBlockCell> half_block_cells(const IndexedImage& image, const std::vector<SmallFeature>& features,
                                            int columns, int rows, bool with_whole) {
  if (image.width <= 0 || image.height <= 0 || columns <= 0 || rows <= 0) return {};
  std::vector<HalfBlockCell> cells(static_cast<std::size_t>(columns * rows));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto xs = span(column, columns, image.width);
      HalfBlockCell& cell = cells[static_cast<std::size_t>(row * columns + column)];
      cell.top = most_common(image, xs, span(2 * row, 2 * rows, image.height));
      cell.bottom = most_common(image, xs, span(2 * row + 1, 2 * rows, image.height));
      cell.whole = with_whole ? most_common(image, xs, span(row, rows, image.height)) : cell.top;
    }
  }
  // The cells of the small features, with the same mapping as libchafa's.
  for (const SmallFeature& feature : features) {
    for (int y = feature.top; y <= feature.bottom; ++y) {
      for (int x = feature.left; x <= feature.right; ++x) {
        if (image.at(x, y) != feature.index) continue;
        // The division by the height must come before the multiplication by columns, as it cuts to
        // a whole row. In 40 x 25 cells over 320 x 200, pixel (100, 50) is in row 6, column 12, so
        // cell 252. Where two features share a cell, the later one keeps it.
        HalfBlockCell& cell =
            cells[static_cast<std::size_t>(y * rows / image.height * columns + x * columns / image.width)];
        cell = {feature.index, feature.index, feature.index, true};
      }
    }
  }
  return cells;
}

std::vector<PrintedRun> printed_runs(const GraphicsScreen::PrintedText& printed, int columns, int rows) {
  constexpr int kColumns = GraphicsScreen::kTextColumns;
  constexpr int kRows = GraphicsScreen::kTextRows;
  std::vector<PrintedRun> runs;
  if (columns <= 0 || rows <= 0) return runs;
  auto at = [&](int row, int column) -> const GraphicsScreen::PrintedCell& {
    return printed[static_cast<std::size_t>(row * kColumns + column)];
  };
  int row = 0;
  int column = 0;
  while (row < kRows) {
    // Also reached when a run stopped at the grid's edge without going on.
    if (column >= kColumns) {
      ++row;
      column = 0;
      continue;
    }
    const GraphicsScreen::PrintedCell& first = at(row, column);
    if (!first.held) {
      ++column;
      continue;
    }
    PrintedRun run{row * rows / kRows, column * columns / kColumns, first.attribute, {}};
    // At least 1, so every run takes its first character and the walk moves on.
    int room = columns - run.column;
    while (room > 0 && at(row, column).held && at(row, column).attribute == first.attribute) {
      run.characters.push_back(at(row, column).character);
      --room;
      if (++column == kColumns) {
        // The grid wrapped the run: it goes on here if all of its next
        // row's part fits, else that part stays at its own row.
        if (row + 1 >= kRows) break;
        // In a box 80 wide, a run from grid column 30 starts at cell 60 and has 10 cells left at
        // the edge: a next part of 10 joins it, one of 12 does not.
        int next = 0;
        while (next < kColumns && at(row + 1, next).held && at(row + 1, next).attribute == first.attribute) ++next;
        if (next == 0 || next > room) break;
        ++row;
        column = 0;
      }
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

ColourCell half_block_colours(const IndexedImage& image, const HalfBlockCell& cell) {
  const Rgb8 top = image.palette[cell.top], bottom = image.palette[cell.bottom];
  // Colours are compared, not indexes, as two registers may hold the same colour.
  if (top == bottom) return {U' ', top, top};
  return {kUpperHalf, top, bottom};
}

std::vector<ColourCell> colour_cells(const GraphicsScreen& screen, int columns, int rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  const Rgb8 background = register_colour(screen.registers()[0]);
  std::vector<ColourCell> cells(static_cast<std::size_t>(columns * rows), ColourCell{U' ', background, background});
  if (!screen.only_printed_text()) {
    const IndexedImage image = image_of(screen);
    const std::vector<HalfBlockCell> halves = half_block_cells(image, small_features(image), columns, rows, false);
    for (std::size_t k = 0; k < halves.size(); ++k) cells[k] = half_block_colours(image, halves[k]);
  }
  // The printed text on top, to be read.
  for (const PrintedRun& run : printed_runs(screen.printed_text(), columns, rows)) {
    const Rgb8 foreground = register_colour(screen.registers()[run.attribute]);
    // Stays within the row, since printed_runs ends a run at the box's right edge.
    for (std::size_t k = 0; k < run.characters.size(); ++k)
      cells[static_cast<std::size_t>(run.row * columns + run.column) + k] = {cp437_to_unicode(run.characters[k]),
                                                                             foreground, background};
  }
  return cells;
}

}  // namespace kpg
