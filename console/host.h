// The one narrow interface between the console and what presents it.
//
// The console owns the truth: pages of cells, cursors, colours, the
// graphics screen, the key queue and the tone state. A host only shows a
// read-only view of what is visible, hands back key presses and the time,
// and sounds tones. Hosts: the real terminal, a window, and the headless
// host that tests run the whole program on. The application never sees a
// host; main chooses one in one place.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/keys.h"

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
  /// Changes whenever anything in the view changes.
  std::uint64_t generation = 0;
};

/// What wait_event brought.
struct HostEvent {
  enum Kind { kTimeout, kKey, kQuit } kind = kTimeout;
  KeyPress key;     ///< for kKey
  int status = 0;   ///< for kQuit: the exit status the run ends with
};

class Host {
 public:
  virtual ~Host() = default;

  virtual Micros now() = 0;
  /// Waits for the next key press, until `deadline` (none: as long as it
  /// takes), or until the host must end the run (a signal, the window
  /// closed). A deadline not in the future only collects what has already
  /// arrived. Must cost no CPU while it waits.
  virtual HostEvent wait_event(std::optional<Micros> deadline) = 0;
  /// Shows the view. The console calls it when something changed and it is
  /// about to wait, so output is batched.
  virtual void present(const DisplayView& view) = 0;
  /// Whether the display can show text of that size; a host may try to
  /// make it so (resize the terminal) before it answers.
  virtual bool can_show_text(int columns, int rows) = 0;
  /// Whether the display can show the 320 x 200 256-colour picture.
  virtual bool can_show_graphics() { return true; }
  /// Starts a square-wave tone (0 Hz: a rest) of `length`; returns at once.
  /// `begins` is the host time the tone belongs at: the end of the tone
  /// before when the program waited for that end (a host that sounds tones
  /// in a stream of its own joins the two there, however late the wait
  /// ended), otherwise now. A new tone follows what is sounding; stop_tone
  /// silences it.
  virtual void start_tone(int frequency_hz, Micros length, Micros begins) = 0;
  virtual void stop_tone() = 0;
  /// The console's standard bell.
  virtual void bell() = 0;
  /// Plain output to the display as the program found it, before the
  /// program has switched its size or mode: characters in code page 437,
  /// CR and LF as line ends.
  virtual void teletype(std::string_view text) = 0;
  /// Lock states at start, as shift-state bits (Caps Lock 40h, Num Lock
  /// 20h, Scroll Lock 10h, Insert 80h), where the host can tell them.
  virtual std::uint8_t initial_lock_flags() { return 0; }
  /// What the host has to tell once its display is restored, for standard
  /// error: why it could not show what the program asked for (a terminal
  /// too small for the 43 rows, whose line on the screen nobody may see).
  /// Empty when there is nothing.
  virtual std::string end_notice() const { return {}; }
};

}  // namespace kpg
