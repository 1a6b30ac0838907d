/*
 * Copies a DisplayView into storage of its own, so the copy can outlive the view, and answers
 * questions about the copied cells. assign sets every field, so nothing of an earlier view
 * remains; from is assign on a new object.
 */
#include "console/shown_screen.h"

#include <algorithm>

#include "graphics/graphics_screen.h"

namespace kpg {

ShownScreen ShownScreen::from(const DisplayView& view) {
  ShownScreen shown;
  shown.assign(view);
  return shown;
}

void ShownScreen::assign(const DisplayView& view) {
  mode = view.mode;
  columns = view.columns;
  rows = view.rows;
  cells.assign(view.cells.begin(), view.cells.end());
  // Pads a view that brought fewer cells, so that cell() stays in range for every row and column.
  cells.resize(static_cast<std::size_t>(view.rows * view.columns));
  cursor = view.cursor;
  role = view.role ? *view.role : ScreenRole{};
  generation = view.generation;
  pixels.clear();
  registers = {};
  if (view.mode == kGraphicsMode && view.graphics) {
    const auto& buffer = view.graphics->frame_buffer();
    pixels.assign(buffer.begin(), buffer.begin() + GraphicsScreen::kWidth * GraphicsScreen::kHeight);
    registers = view.graphics->registers();
  }
}

std::string ShownScreen::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= columns; ++column) text += static_cast<char>(cell(row, column).character);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0: the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool ShownScreen::has_blinking_characters() const {
  if (mode != kTextMode) return false;
  return std::any_of(cells.begin(), cells.end(), [](const TextCell& cell) { return (cell.attribute & 0x80) != 0; });
}

}  // namespace kpg
