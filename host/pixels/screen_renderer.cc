/*
 * Turns a shown screen into packed colour pixels and keeps enough of the last frame to redraw only
 * what differs. The text path sizes its cells with text_geometry, works out a look for each cell
 * and hands the changed ones to draw_cell, while the graphics path compares whole rows of register
 * indexes. Both draw into image_ and record themselves in mode_, so going from one to the other
 * makes the next frame fresh: the image is resized and drawn whole before comparisons start again.
 */
#include "host/pixels/screen_renderer.h"

#include <algorithm>

#include "graphics/graphics_screen.h"

namespace kpg {
namespace {

// The line-drawing characters continue into the ninth dot of a 9-dot cell,
// so that boxes join up; every other character leaves it blank.
bool extends_into_ninth_dot(std::uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

}  // namespace

// Eighty columns of 9 dots and forty of 18 both come to 720. Up to 25 rows use 16-line cells in
// 400 lines; 43 rows of 8 lines take 344 of the 350, which leaves six lines under the last row.
TextGeometry text_geometry(int columns, int rows, bool narrow) {
  const bool tall_cells = rows <= 25;
  TextGeometry geometry{};
  geometry.dot_width = tall_cells && !narrow ? 9 : 8;
  geometry.cell_height = tall_cells ? 16 : 8;
  geometry.dot_scale = columns > 0 && columns <= 40 ? 2 : 1;
  geometry.image_width = geometry.cell_width() * columns;
  geometry.image_height = tall_cells ? 400 : 350;
  return geometry;
}

std::optional<std::pair<int, int>> cursor_lines(int start, int stop, int cell_height) {
  if (start > stop) return std::nullopt;
  if (cell_height == 16 && stop <= 7) return std::pair{start * 2, stop * 2 + 1};
  if (start >= cell_height) return std::nullopt;
  return std::pair{start, std::min(stop, cell_height - 1)};
}

ScreenRenderer::ScreenRenderer(const Cp437Font& glyphs16, const Cp437Font& glyphs8)
    : glyphs16_(glyphs16), glyphs8_(glyphs8) {}

PixelRect ScreenRenderer::render(const ShownScreen& screen, BlinkPhase phase) {
  return screen.mode == kGraphicsMode ? render_graphics(screen) : render_text(screen, phase);
}

// Leaves the picture alone: render_text compares narrow_ with drawn_narrow_ and starts afresh when
// they differ.
bool ScreenRenderer::set_narrow_cells(bool narrow) {
  const bool changed = narrow != narrow_;
  narrow_ = narrow;
  return changed;
}

PixelRect ScreenRenderer::render_text(const ShownScreen& screen, BlinkPhase phase) {
  const TextGeometry geometry = text_geometry(screen.columns, screen.rows, narrow_);
  const bool fresh = mode_ != kTextMode || columns_ != screen.columns || rows_ != screen.rows || drawn_narrow_ != narrow_;
  if (fresh) {
    drawn_narrow_ = narrow_;
    image_.resize(geometry.image_width, geometry.image_height);
    // The lines under the last row belong to no cell, so nothing else would clear them. The fill
    // takes the image's rows to lie one after another without gaps.
    std::fill(image_.row_data(0), image_.row_data(0) + image_.width() * image_.height(), 0u);
    looks_.assign(screen.cells.size(), CellLook{});
    mode_ = kTextMode;
    columns_ = screen.columns;
    rows_ = screen.rows;
  }

  std::optional<std::pair<int, int>> cursor;
  if (screen.cursor.visible && phase.cursor_shown)
    cursor = cursor_lines(screen.cursor.start_line, screen.cursor.stop_line, geometry.cell_height);

  PixelRect changed;
  for (int row = 1; row <= screen.rows; ++row) {
    for (int column = 1; column <= screen.columns; ++column) {
      const TextCell& cell = screen.cell(row, column);
      CellLook look;
      look.character = cell.character;
      // Bit 7 of the attribute means blinking, which leaves three bits for the background: 0x9E is
      // colour 14 on 1, blinking.
      look.background = static_cast<std::uint8_t>((cell.attribute >> 4) & 7);
      const std::uint8_t foreground = cell.attribute & 15;
      const bool hidden = (cell.attribute & 0x80) != 0 && !phase.characters_shown;
      look.foreground = hidden ? look.background : foreground;
      // The cursor takes the cell's foreground colour, blinking or not.
      if (cursor && row == screen.cursor.row && column == screen.cursor.column) {
        look.cursor_first = static_cast<std::int8_t>(cursor->first);
        look.cursor_last = static_cast<std::int8_t>(cursor->second);
        // The cursor puts the real foreground back, which would reveal the glyph in its hidden
        // phase, so a space stands in for it.
        if (hidden) look.character = ' ';
        look.foreground = foreground;
      }
      CellLook& drawn = looks_[static_cast<std::size_t>((row - 1) * screen.columns + (column - 1))];
      // The cell a cursor has left is caught here too, since its remembered look still holds the
      // cursor's lines. A fresh frame skips the test: a default look could equal a real cell's
      // before that cell was ever drawn.
      if (!fresh && drawn == look) continue;
      drawn = look;
      draw_cell(geometry, row, column, look);
      changed = changed.united({(column - 1) * geometry.cell_width(), (row - 1) * geometry.cell_height,
                                geometry.cell_width(), geometry.cell_height});
    }
  }
  if (fresh) return {0, 0, image_.width(), image_.height()};
  return changed;
}

void ScreenRenderer::draw_cell(const TextGeometry& geometry, int row, int column, const CellLook& look) {
  const Cp437Font& glyphs = geometry.cell_height == 16 ? glyphs16_ : glyphs8_;
  const std::uint32_t ink = pack_rgb(text_colour(look.foreground));
  const std::uint32_t paper = pack_rgb(text_colour(look.background));
  const int left = (column - 1) * geometry.cell_width();
  const int top = (row - 1) * geometry.cell_height;
  for (int line = 0; line < geometry.cell_height; ++line) {
    std::uint32_t* out = image_.row_data(top + line) + left;
    const bool cursor_line = look.cursor_first >= 0 && line >= look.cursor_first && line <= look.cursor_last;
    if (cursor_line) {
      std::fill(out, out + geometry.cell_width(), ink);
      continue;
    }
    const std::uint8_t bits = line < glyphs.height() ? glyphs.row_bits(look.character, line) : 0;
    for (int dot = 0; dot < geometry.dot_width; ++dot) {
      // Bit 0x80 is the leftmost dot. The ninth has no bit of its own and copies the eighth, bit
      // 1; cells of 8 dots never get that far.
      bool set = dot < 8 ? (bits & (0x80 >> dot)) != 0 : extends_into_ninth_dot(look.character) && (bits & 1) != 0;
      const std::uint32_t colour = set ? ink : paper;
      for (int copy = 0; copy < geometry.dot_scale; ++copy) *out++ = colour;
    }
  }
}

PixelRect ScreenRenderer::render_graphics(const ShownScreen& screen) {
  constexpr int kWidth = GraphicsScreen::kWidth, kHeight = GraphicsScreen::kHeight;
  const bool fresh = mode_ != kGraphicsMode;
  if (fresh) {
    image_.resize(kWidth, kHeight);
    mode_ = kGraphicsMode;
    pixels_.clear();
  }
  std::vector<std::uint8_t> pixels = screen.pixels;
  // Exactly one index per pixel from here on, missing ones being 0, so the row comparison and the
  // drawing loop stay in range.
  pixels.resize(static_cast<std::size_t>(kWidth * kHeight), 0);

  // A change of register recolours every pixel of it, so it redraws all;
  // otherwise only the rows that hold changed pixels.
  int first_row = 0, last_row = kHeight - 1;
  if (!fresh && screen.registers == registers_) {
    // An empty span to start with, so last_row is still -1 if no row differs. Changes in rows 10
    // and 20 alone give 10 to 20, and the unchanged rows between are redrawn with them.
    first_row = kHeight;
    last_row = -1;
    for (int y = 0; y < kHeight; ++y) {
      const auto offset = static_cast<std::size_t>(y * kWidth);
      if (std::equal(pixels.begin() + offset, pixels.begin() + offset + kWidth, pixels_.begin() + offset)) continue;
      first_row = std::min(first_row, y);
      last_row = y;
    }
    if (last_row < 0) return {};
  }
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = pack_rgb(register_colour(screen.registers[i]));
  for (int y = first_row; y <= last_row; ++y) {
    std::uint32_t* out = image_.row_data(y);
    const std::uint8_t* in = pixels.data() + y * kWidth;
    for (int x = 0; x < kWidth; ++x) out[x] = colours[in[x]];
  }
  pixels_ = std::move(pixels);
  registers_ = screen.registers;
  return {0, first_row, kWidth, last_row - first_row + 1};
}

}  // namespace kpg
