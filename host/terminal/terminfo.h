// What the terminfo database says about the terminal type in TERM.
#pragma once

#include <optional>
#include <string>

namespace kpg {

/// Sequences the terminal host writes itself, ready to write; empty where
/// the entry lacks them.
struct TerminalSequences {
  /// The keypad's application mode on and off ("smkx", "rmkx").
  std::string keypad_on;
  std::string keypad_off;
  /// The cursor shape (the extended "Ss" with 1 blinking block, 3 blinking
  /// underline, 0 the terminal's own shape); empty without "Ss".
  std::string cursor_block;
  std::string cursor_underline;
  std::string cursor_default;
  /// What ends full-screen mode as ncurses' endwin() does ("sgr0", "cnorm",
  /// "rmcup"), for an ending that cannot call ncurses.
  std::string full_screen_off;
  /// The screen cleared in the terminal's own colours ("sgr0", "clear").
  std::string blank_screen;
};

/// The capabilities the terminal host uses beyond what ncurses does for it.
struct Terminfo {
  /// Colours ("colors"; 0 when none, 2^24 for direct colour).
  int colours = 0;
  /// Whether the entry can move the cursor ("cup"): a full-screen program
  /// cannot run without it (TERM=dumb).
  bool cursor_addressing = false;
  /// Whether full-screen mode switches to a screen of its own ("smcup").
  bool alternate_screen = false;
  TerminalSequences sequences;
};

/// The entry of the terminal type in TERM, read without writing anything to
/// `output`, so that a host can refuse to start before the terminal is
/// touched; nullopt when there is none.
std::optional<Terminfo> read_terminfo(int output);

}  // namespace kpg
