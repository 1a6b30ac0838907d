// Draws a shown screen into the adapter's own picture: the text cells with
// their glyphs and colours, blinking and the cursor, or the graphics mode's
// pixels through its colour registers.
//
// The renderer remembers what each cell looks like in its picture, so a
// frame redraws only the cells whose look changed (a blink phase turning
// touches only the blinking cells and the cursor's) and reports the
// rectangle it changed; the window then scales only that part.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/shown_screen.h"
#include "graphics/cp437_font.h"
#include "graphics/pc_colours.h"
#include "host/pixels/blink.h"
#include "host/pixels/screen_image.h"

namespace kpg {

/// The cell and picture sizes of a text mode.
struct TextGeometry {
  int dot_width;    ///< 9 for the 16-line cells of 25 rows (8 when narrow), 8 for 43 rows
  int cell_height;  ///< 16 or 8 scan lines
  int dot_scale;    ///< 2 for the 40-column modes, which double every dot
  int image_width;
  int image_height;
  int cell_width() const { return dot_width * dot_scale; }
};
/// With `narrow` the 25-row cells are 8 dots wide, as the adapter's
/// 640-dot text modes have them (the ninth dot, blank but where line
/// drawing carries on, left out): the 25-row screen is then 640 dots wide.
TextGeometry text_geometry(int columns, int rows, bool narrow = false);

/// The scan lines (first, last; 0 = top) the cursor covers in a cell of
/// `cell_height` lines for a stored shape, or none. Shapes are stored as an
/// 8-line cell counts them (underline 7/7); on a 16-line cell such a shape
/// is scaled, each line standing for two, as the adapter's emulation of the
/// older cursor does. A start past the cell's last line, or after the
/// stop, shows no cursor.
std::optional<std::pair<int, int>> cursor_lines(int start, int stop, int cell_height);

class ScreenRenderer {
 public:
  /// `glyphs16` and `glyphs8` must outlive the renderer; their heights are
  /// 16 and 8.
  ScreenRenderer(const Cp437Font& glyphs16, const Cp437Font& glyphs8);

  /// Brings the picture up to `screen` at `phase`; returns the rectangle of
  /// the picture that changed (all of it after a change of size or mode).
  PixelRect render(const ShownScreen& screen, BlinkPhase phase);
  /// Text of 25 rows in 8-dot cells from the next render on (an area
  /// narrower than 720 units shows it so at one multiple, whole:
  /// narrow_cells_for); whether that changed.
  bool set_narrow_cells(bool narrow);
  const ScreenImage& image() const { return image_; }

 private:
  /// How one cell looks; a cell is redrawn only when this changes.
  struct CellLook {
    std::uint8_t character = 0;
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;
    std::int8_t cursor_first = -1;  ///< -1: no cursor in the cell
    std::int8_t cursor_last = -1;
    friend bool operator==(const CellLook&, const CellLook&) = default;
  };

  PixelRect render_text(const ShownScreen& screen, BlinkPhase phase);
  PixelRect render_graphics(const ShownScreen& screen);
  void draw_cell(const TextGeometry& geometry, int row, int column, const CellLook& look);

  const Cp437Font& glyphs16_;
  const Cp437Font& glyphs8_;
  ScreenImage image_;
  int mode_ = -1;
  int columns_ = 0;
  int rows_ = 0;
  bool narrow_ = false;        ///< asked for
  bool drawn_narrow_ = false;  ///< in the picture
  std::vector<CellLook> looks_;
  std::vector<std::uint8_t> pixels_;
  std::array<Rgb6, 256> registers_{};
};

}  // namespace kpg
