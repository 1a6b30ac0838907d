/*
 * Copies a display view into storage of its own, so that later redraws and the blink check read
 * the copy and not the view.
 */
#include "host/window/shown_screen.h"

#include <algorithm>

namespace kpg {

ShownScreen ShownScreen::from(const DisplayView& view) {
  ShownScreen shown;
  shown.mode = view.mode;
  shown.columns = view.columns;
  shown.rows = view.rows;
  shown.cells.assign(view.cells.begin(), view.cells.end());
  // Keeps the count at rows * columns, which cell() relies on: missing cells are added with
  // default values, surplus ones dropped.
  shown.cells.resize(static_cast<std::size_t>(view.rows * view.columns));
  shown.cursor = view.cursor;
  shown.generation = view.generation;
  if (view.mode == 13 && view.graphics) {
    const auto& buffer = view.graphics->frame_buffer();
    shown.pixels.assign(buffer.begin(), buffer.begin() + GraphicsScreen::kWidth * GraphicsScreen::kHeight);
    shown.registers = view.graphics->registers();
  }
  return shown;
}

bool ShownScreen::has_blinking_characters() const {
  if (mode != 0) return false;
  return std::any_of(cells.begin(), cells.end(), [](const TextCell& cell) { return (cell.attribute & 0x80) != 0; });
}

}  // namespace kpg
