// The terminal device under the host: its modes, its size, raw output.
//
// The modes found at start are kept so that every way out (the normal
// end, a signal, Ctrl+Z, an exception that reaches std::terminate, a crash)
// can put them back.
#pragma once

#include <termios.h>

#include <string_view>

namespace kpg {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
  /// The text area in pixels, where the terminal reports it (else 0).
  int pixel_width = 0;
  int pixel_height = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
  bool holds(int want_columns, int want_rows) const { return columns >= want_columns && rows >= want_rows; }
};

class Tty {
 public:
  /// Takes the terminal on `input` and `output` and records its modes,
  /// which a std::terminate handler puts back while this Tty lives, and
  /// so do the handlers of the fatal signals (SIGSEGV, SIGBUS, SIGILL,
  /// SIGFPE, SIGABRT), installed for the process by the first Tty: on
  /// this thread's alternate stack, with the emergency output, then one
  /// line on standard error ("parkguide: crashed (bus error); the
  /// terminal has been restored"), then the signal's default action.
  /// Throws std::runtime_error when either is not a terminal.
  Tty(int input, int output);
  /// Puts the modes found at start back.
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  /// Byte-at-a-time input without echo, signals or flow control (Ctrl+C,
  /// Ctrl+Z, Ctrl+S arrive as bytes), output without translation. Throws
  /// std::runtime_error when the terminal refuses the modes.
  void enter_raw();
  /// The modes found at start; false when the terminal refused them (it
  /// may have gone away).
  bool restore();

  TerminalSize size() const;
  /// Writes everything, retrying after interruptions; gives up quietly on
  /// a terminal that has gone away.
  void write(std::string_view bytes) const;

  /// While the screen is the guide's, what anything in the process writes
  /// to a standard error that is this terminal (a library complaining at
  /// its loading, say) is kept in a file of its own instead of landing
  /// over the screen. Nothing to do when standard error leads elsewhere.
  void hold_standard_error();
  /// Gives the terminal back as standard error and writes there what was
  /// kept meanwhile (its last 64 KB); the destructor does too, and so do
  /// the emergency endings (the last 4 KB) before they say anything.
  void release_standard_error();

  int input() const { return input_; }
  int output() const { return output_; }

 private:
  int input_;
  int output_;
  termios found_{};
};

/// Called by the std::terminate handler before it restores the modes, to
/// end full-screen mode; null for nothing.
void set_emergency_leave(void (*leave_screen)());

/// The bytes that end full-screen mode without the screen library, for
/// emergency_exit (at most 1 KB kept; empty: nothing to end).
void set_emergency_output(std::string_view bytes);
/// Ends the process at once with `status`, from any thread, while the
/// program may be anywhere (even stuck writing to a terminal that stopped
/// reading): writes the emergency output for at most a fifth of a second,
/// dropping what the terminal does not take by then, puts the modes found
/// at start back without waiting for the output to drain, and _exits. Only
/// async-signal-safe calls.
[[noreturn]] void emergency_exit(int status);

}  // namespace kpg
