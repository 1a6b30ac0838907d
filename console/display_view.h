// What the console shows, as a host is handed it: the cells of a text page,
// the display modes, the read-only view of the visible page or the graphics
// screen with its role, and the host clock's unit.
//
// Apart from the Host interface so that the application, which reads the
// clock's unit and names the modes but never sees a host, does not compile
// against it.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "console/screen_role.h"

namespace kpg {

class GraphicsScreen;

/// Host time: microseconds since the host started. Every wait, tone and
/// pause of the program is measured on it; nothing else reads a clock.
using Micros = std::chrono::microseconds;

/// One character cell of a text page: a code-page-437 character and its
/// attribute byte (bits 0-3 foreground, 4-6 background, 7 blink).
struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

/// The display modes the program uses, by their numbers on the PC: text,
/// and the graphics screen of 320 x 200 dots in 256 colours.
enum ScreenMode : std::uint8_t { kTextMode = 0, kGraphicsMode = 13 };

/// What the display shows now. Valid only during Host::present, but for
/// `graphics` (see there).
struct DisplayView {
  ScreenMode mode = kTextMode;
  int columns = 80;  ///< text size (the graphics mode's text grid is 40 x 25)
  int rows = 25;
  /// The visible page, rows * columns cells, row by row from the top.
  std::span<const TextCell> cells;
  struct Cursor {
    int row = 1;     ///< 1-based
    int column = 1;  ///< 1-based, 1..columns (the pending-wrap column shows at the last)
    bool visible = true;
    int start_line = 7;  ///< scan lines of the shape, 0..31; a cell has 8 (43 rows) or 16 (25 rows)
    int stop_line = 7;
  } cursor;
  /// The graphics screen in kGraphicsMode, else null. It is the console's
  /// own and lives as long as the console: a host may keep this pointer
  /// to draw the picture again in its later calls (a resize noticed in
  /// wait_event or can_show_text), until the next present. It then reads
  /// the screen as it is, which at a wait is what was last presented (the
  /// console presents before every wait).
  const GraphicsScreen* graphics = nullptr;
  /// What the visible screen is, as its screen told the console (null:
  /// not told). Valid only during Host::present.
  const ScreenRole* role = nullptr;
  /// Changes whenever anything in the view changes, the role too.
  std::uint64_t generation = 0;
};

}  // namespace kpg
