// The one narrow interface between the console and what presents it.
//
// The console owns the truth: pages of cells, cursors, colours, the
// graphics screen, the key queue and the tone state. A host only shows a
// read-only view of what is visible, hands back key presses and the time,
// and sounds tones. Hosts: the real terminal, a window, and the headless
// host that tests run the whole program on. The application never sees a
// host; main chooses one in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/display_view.h"
#include "console/keys.h"

namespace kpg {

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
