#include "host/windows/console_cells.h"

#include <algorithm>

#include "graphics/cp437.h"
#include "graphics/graphics_screen.h"

namespace kpg {
namespace {

constexpr char16_t kUpperHalfBlock = u'\u2580';
constexpr char16_t kLowerHalfBlock = u'\u2584';
/// The foreground a picture's cell is never drawn in: Wine's console on a
/// terminal writes light grey as the terminal's default colours, which
/// takes the background with it.
constexpr int kLightGrey = 7;

char16_t utf16_of(std::uint8_t code) {
  // Code page 437's glyphs all lie in the Basic Multilingual Plane.
  return static_cast<char16_t>(cp437_to_unicode(code));
}

int squared_distance(Rgb8 a, Rgb8 b) {
  const int red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

}  // namespace

ConsolePalette pc_palette() {
  ConsolePalette palette;
  for (int colour = 0; colour < 16; ++colour) palette[static_cast<std::size_t>(colour)] = text_colour(colour);
  return palette;
}

std::uint16_t console_attributes(std::uint8_t pc_attribute, bool blink_off) {
  const std::uint16_t background = (pc_attribute >> 4) & 0x07;
  const std::uint16_t foreground = (pc_attribute & 0x80) && blink_off ? background : (pc_attribute & 0x0F);
  return static_cast<std::uint16_t>(foreground | background << 4);
}

ConsoleCell console_cell(TextCell cell, bool blink_off) {
  return {utf16_of(cell.character), console_attributes(cell.attribute, blink_off)};
}

int cursor_percent(const DisplayView::Cursor& cursor, int rows) {
  const int lines = rows > 25 ? 8 : 16;
  if (!cursor.visible || cursor.start_line >= lines) return 0;
  // The console fills the cell from its bottom, so the size counts from
  // the first scan line down; a shape that stops early still shows there.
  const int percent = (lines - cursor.start_line) * 100 / lines;
  return std::clamp(percent, 1, 100);
}

int nearest_console_colour(Rgb8 rgb, const ConsolePalette& palette) {
  int best = 0;
  for (int colour = 1; colour < 16; ++colour)
    if (squared_distance(rgb, palette[static_cast<std::size_t>(colour)]) <
        squared_distance(rgb, palette[static_cast<std::size_t>(best)]))
      best = colour;
  return best;
}

std::vector<ConsoleCell> picture_cells(const GraphicsScreen& screen, int columns, int rows,
                                       const ConsolePalette& palette) {
  std::vector<ConsoleCell> cells(static_cast<std::size_t>(std::max(columns, 0) * std::max(rows, 0)));
  if (cells.empty()) return cells;
  // Each of the 256 attributes once to the console's colours.
  std::array<std::uint8_t, 256> nearest{};
  for (std::size_t attribute = 0; attribute < 256; ++attribute)
    nearest[attribute] =
        static_cast<std::uint8_t>(nearest_console_colour(register_colour(screen.registers()[attribute]), palette));
  constexpr int kWidth = GraphicsScreen::kWidth, kHeight = GraphicsScreen::kHeight;
  const int halves = rows * 2;
  // The colour most of the pixels in [x0, x1) x [y0, y1) have; on a tie
  // the one met first.
  auto most_common = [&](int x0, int x1, int y0, int y1) {
    std::array<int, 16> count{};
    int best = nearest[screen.pixel(x0, y0)];
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const int colour = nearest[screen.pixel(x, y)];
        if (++count[static_cast<std::size_t>(colour)] > count[static_cast<std::size_t>(best)]) best = colour;
      }
    return best;
  };
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const int x0 = column * kWidth / columns, x1 = std::max((column + 1) * kWidth / columns, x0 + 1);
      auto half = [&](int index) {
        const int y0 = index * kHeight / halves, y1 = std::max((index + 1) * kHeight / halves, y0 + 1);
        return most_common(x0, std::min(x1, kWidth), std::min(y0, kHeight - 1), std::min(y1, kHeight));
      };
      const int top = half(row * 2), bottom = half(row * 2 + 1);
      ConsoleCell& cell = cells[static_cast<std::size_t>(row * columns + column)];
      if (top == bottom) {
        cell = {u' ', static_cast<std::uint16_t>(top << 4)};
      } else if (top == kLightGrey) {
        cell = {kLowerHalfBlock, static_cast<std::uint16_t>(bottom | top << 4)};
      } else {
        cell = {kUpperHalfBlock, static_cast<std::uint16_t>(top | bottom << 4)};
      }
    }
  const GraphicsScreen::PrintedText printed = screen.printed_text();
  constexpr int kGridColumns = GraphicsScreen::kTextColumns, kGridRows = GraphicsScreen::kTextRows;
  for (int row = 0; row < kGridRows; ++row)
    for (int column = 0; column < kGridColumns; ++column) {
      const GraphicsScreen::PrintedCell& text = printed[static_cast<std::size_t>(row * kGridColumns + column)];
      if (!text.held) continue;
      const int at_row = row * rows / kGridRows, at_column = column * columns / kGridColumns;
      if (at_row >= rows || at_column >= columns) continue;
      const auto foreground = nearest[text.attribute];
      ConsoleCell& cell = cells[static_cast<std::size_t>(at_row * columns + at_column)];
      cell = {utf16_of(text.character), foreground};
      // The other cell of the grid's column is the gap between characters.
      if (at_column + 1 < columns && columns >= 2 * kGridColumns)
        cells[static_cast<std::size_t>(at_row * columns + at_column + 1)] = {u' ', 0};
    }
  return cells;
}

}  // namespace kpg
