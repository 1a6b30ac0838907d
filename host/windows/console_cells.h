// What the Windows console host puts in the console's cells, worked out
// without the console itself, so that the rules are tested on any system.
//
// The console's character attributes have the PC's layout: foreground in
// bits 0-3 (blue 1, green 2, red 4, intensity 8), background in bits 4-7.
// Only the PC's blink bit (7) differs: the console takes it for a bright
// background, and has no blinking of its own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/host.h"
#include "graphics/pc_colours.h"

namespace kpg {

class GraphicsScreen;

/// One cell as the console's CHAR_INFO holds it: a UTF-16 character and
/// the console's attribute word.
struct ConsoleCell {
  char16_t character = u' ';
  std::uint16_t attributes = 0x07;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

/// The console's sixteen colours, by attribute number.
using ConsolePalette = std::array<Rgb8, 16>;

/// The PC's own text colours, the palette the guide asks the console for.
ConsolePalette pc_palette();

/// The console attribute for a PC attribute byte: the colours as they are,
/// the blink bit dropped, or, where `blink_off` (the blinking characters'
/// off phase), the foreground shown as the background.
std::uint16_t console_attributes(std::uint8_t pc_attribute, bool blink_off = false);

/// The cell for a PC text cell.
ConsoleCell console_cell(TextCell cell, bool blink_off = false);

/// The cursor's size as the console takes it, the percentage of the cell
/// it fills from the bottom (1..100), for a cursor of scan lines
/// start..stop on a page of `rows` rows (8 lines a cell at 43 rows, 16 at
/// 25); 0 when it is hidden or starts below the cell.
int cursor_percent(const DisplayView::Cursor& cursor, int rows);

/// The attribute of the palette's colour nearest to `rgb` (squared
/// distance; on a tie the lower attribute).
int nearest_console_colour(Rgb8 rgb, const ConsolePalette& palette);

/// The graphics screen in `columns` x `rows` cells, row by row: each cell
/// the upper half block, its foreground the colour most of the pixels of
/// the cell's top half have, its background that of its bottom half, each
/// pixel first taken to the nearest colour of `palette` (a cell with both
/// halves alike is a space in that colour; one whose top half is light
/// grey the lower half block, the grey its background). Text printed on the screen's
/// 40 x 25 grid is written over it as characters, each grid column two
/// cells wide, in its colour on black, so that it stays readable.
std::vector<ConsoleCell> picture_cells(const GraphicsScreen& screen, int columns, int rows,
                                       const ConsolePalette& palette);

}  // namespace kpg
