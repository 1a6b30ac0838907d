// A copy of what the display shows, kept by the window between frames.
//
// The console's view is valid only while it is being presented, but the
// window has to redraw on its own (a blink phase turning, the window
// resized or uncovered), so it keeps this copy of the visible cells, the
// cursor and, in the graphics mode, the shown pixels and colour registers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/host.h"
#include "graphics/graphics_screen.h"

namespace kpg {

struct ShownScreen {
  int mode = 0;  ///< 0 text, 13 graphics
  int columns = 80;
  int rows = 25;
  std::vector<TextCell> cells;  ///< rows * columns, row by row from the top
  DisplayView::Cursor cursor;
  /// In mode 13: the 320 x 200 shown bytes, row by row, and the registers.
  std::vector<std::uint8_t> pixels;
  std::array<Rgb6, 256> registers{};
  std::uint64_t generation = 0;

  /// Copies everything the view shows.
  static ShownScreen from(const DisplayView& view);

  const TextCell& cell(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
  }
  /// Whether a blinking character is on the screen.
  bool has_blinking_characters() const;
};

}  // namespace kpg
