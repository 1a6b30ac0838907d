/*
 * Reduces an RGB colour to what the terminal's depth offers and spells it as SGR text. picture_sgr
 * takes its indexed pens from picture_pen, so the number and the text agree on one colour.
 */
#include "host/terminal/picture_cells.h"

namespace kpg {

int picture_pen(Rgb8 rgb, PictureColours colours) {
  switch (colours) {
    case PictureColours::kTrueColour: return rgb.red << 16 | rgb.green << 8 | rgb.blue;
    case PictureColours::k256: return nearest_xterm256(rgb);
    case PictureColours::k16: return foreground_colour(nearest_pc_colour(rgb, 16), ColourDepth::k16).index;
    case PictureColours::k8: return foreground_colour(nearest_pc_colour(rgb, 8), ColourDepth::k8).index;
    case PictureColours::kNone: break;
  }
  return 0;
}

std::string picture_sgr(Rgb8 rgb, int base, PictureColours colours) {
  const int pen = picture_pen(rgb, colours);
  switch (colours) {
    case PictureColours::kTrueColour:
      // Base plus 8 introduces an extended colour: 38 for the foreground, 48 for the background.
      return std::to_string(base + 8) + ";2;" + std::to_string(rgb.red) + ";" + std::to_string(rgb.green) + ";" +
             std::to_string(rgb.blue);
    case PictureColours::k256: return std::to_string(base + 8) + ";5;" + std::to_string(pen);
    // Pens 8 to 15 live in the bright range, 60 above the normal one: pen 9 gives 91 with base 30
    // and 101 with base 40.
    case PictureColours::k16: return std::to_string(pen < 8 ? base + pen : base + 60 + pen - 8);
    case PictureColours::k8: return std::to_string(base + pen);
    case PictureColours::kNone: break;
  }
  return {};
}

void move_to(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

}  // namespace kpg
