// A copy of what the display shows, for a host to keep.
//
// The console's view is valid only while it is being presented, but a host
// may have to show it again on its own (a blink phase turning, a window
// resized or uncovered) or record it (the headless host's frames). This is
// the view as a value: the visible cells, the cursor and, in the graphics
// mode, the shown pixels and colour registers, and the screen's role.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/display_view.h"
#include "graphics/pc_colours.h"

namespace kpg {

struct ShownScreen {
  ScreenMode mode = kTextMode;
  int columns = 80;
  int rows = 25;
  std::vector<TextCell> cells;  ///< rows * columns, row by row from the top
  DisplayView::Cursor cursor;
  /// In kGraphicsMode: the 320 x 200 shown bytes, row by row, and the registers;
  /// otherwise no pixels.
  std::vector<std::uint8_t> pixels;
  std::array<Rgb6, 256> registers{};
  /// What the screen is (kNone when the view told nothing).
  ScreenRole role;
  std::uint64_t generation = 0;

  /// Copies everything the view shows.
  static ShownScreen from(const DisplayView& view);
  /// The same into this copy, reusing its storage.
  void assign(const DisplayView& view);

  /// Row and column 1-based.
  const TextCell& cell(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
  }
  /// The characters of a row (1-based), trailing blanks stripped.
  std::string row_text(int row) const;
  /// Whether a blinking character is on the screen.
  bool has_blinking_characters() const;
};

}  // namespace kpg
