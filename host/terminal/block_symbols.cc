/*
 * Draws an indexed picture as one character per cell, appended to a string of terminal output.
 * half_block_cells first reduces the picture to a top, bottom and whole colour index per cell; the
 * loop then turns each into a block, a space or a ramp character, depending on whether colours and
 * UTF-8 are available. The lightness figures gathered beforehand serve only the drawing without
 * colours.
 */
#include "host/terminal/block_symbols.h"

#include <algorithm>
#include <string_view>

#include "base/utf8.h"
#include "host/terminal/half_blocks.h"
#include "host/terminal/picture_cells.h"

namespace kpg {
namespace {

constexpr char32_t kUpperHalf = 0x2580;
constexpr char32_t kLowerHalf = 0x2584;
constexpr char32_t kFullBlock = 0x2588;
constexpr std::string_view kAsciiRamp = " .:-=+*#%@";

// The weights add up to 1000, so the result stays within 0 to 255.
int luma(Rgb8 colour) { return (299 * colour.red + 587 * colour.green + 114 * colour.blue) / 1000; }

}  // namespace

void draw_block_symbols(const IndexedImage& image, const std::vector<SmallFeature>& features, const CellBox& box,
                        const PictureSettings& settings, std::string& out) {
  if (image.width <= 0 || image.height <= 0 || box.columns <= 0 || box.rows <= 0) return;
  const std::vector<HalfBlockCell> cells = half_block_cells(image, features, box.columns, box.rows, !settings.utf8);

  const bool colours = settings.colours != PictureColours::kNone;
  // Without colours: on or off about the picture's mean lightness, and the
  // ramp spread over its darkest to its lightest.
  long long total = 0;
  int darkest = 255, lightest = 0;
  for (std::uint8_t index : image.pixels) {
    const int level = luma(image.palette[index]);
    total += level;
    darkest = std::min(darkest, level);
    lightest = std::max(lightest, level);
  }
  const int mean = static_cast<int>(total / static_cast<long long>(image.pixels.size()));
  // Strictly above the mean, so in a picture of a single lightness nothing is lit.
  auto lit = [&](std::uint8_t index) { return luma(image.palette[index]) > mean; };

  for (int row = 0; row < box.rows; ++row) {
    move_to(out, box.row + row, box.column);
    // Declared per row because each row ends with a reset, after which no colours are in force.
    std::string foreground, background;  // the SGR parameters in force
    // The leading 0 resets everything, so both colours are sent again even if only one changed.
    // Cells that need no change add nothing but their character.
    auto set = [&](const std::string& wanted_foreground, const std::string& wanted_background) {
      if (wanted_foreground == foreground && wanted_background == background) return;
      foreground = wanted_foreground;
      background = wanted_background;
      out += "\x1b[0;" + (foreground.empty() ? std::string() : foreground + ";") + background + "m";
    };
    for (int column = 0; column < box.columns; ++column) {
      const HalfBlockCell& cell = cells[static_cast<std::size_t>(row * box.columns + column)];
      const Rgb8 top = image.palette[cell.top], bottom = image.palette[cell.bottom];
      if (!colours) {
        if (cell.feature) {
          if (settings.utf8) append_utf8(out, kFullBlock); else out += '#';
        } else if (settings.utf8) {
          // Indexed by top as 2 and bottom as 1: only the top lit gives 2, the upper half block.
          static constexpr char32_t kHalves[] = {U' ', kLowerHalf, kUpperHalf, kFullBlock};
          const char32_t symbol = kHalves[(lit(cell.top) ? 2 : 0) | (lit(cell.bottom) ? 1 : 0)];
          if (symbol == U' ') out += ' '; else append_utf8(out, symbol);
        } else {
          const int level = (luma(top) + luma(bottom)) / 2;
          // At least 1, to avoid dividing by zero in a flat picture. With lightness from 20 to
          // 220, a cell of 120 gives 100 * 9 / 200 = 4, the '='.
          const int range = std::max(lightest - darkest, 1);
          // Dark cells are the dense characters, as ink on a light page.
          const auto step = static_cast<std::size_t>((lightest - level) * static_cast<int>(kAsciiRamp.size() - 1) / range);
          out += kAsciiRamp[std::min(step, kAsciiRamp.size() - 1)];
        }
        continue;
      }
      if (!settings.utf8) {
        set(foreground, picture_sgr(image.palette[cell.whole], 40, settings.colours));
        out += ' ';
        continue;
      }
      const std::string upper = picture_sgr(top, 40, settings.colours);
      const std::string lower = picture_sgr(bottom, 40, settings.colours);
      // Compares what the terminal is sent, not the RGB, so two colours that come out as the same
      // terminal colour also make a plain space. A space shows no foreground, so the one in force
      // is kept, which saves a needless change.
      if (upper == lower) {
        set(foreground, upper);
        out += ' ';
      } else {
        set(picture_sgr(top, 30, settings.colours), lower);
        append_utf8(out, kUpperHalf);
      }
    }
    if (!foreground.empty() || !background.empty()) out += "\x1b[0m";
  }
}

}  // namespace kpg
