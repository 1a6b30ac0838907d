// The user's Caps Lock and Num Lock where the terminal does not report
// them with its keys.
//
// A terminal without the kitty keyboard protocol sends what a key typed,
// not the key: with Caps Lock on, the S key alone arrives as "S", which
// reads as Shift with S. The machine often knows the locks all the same:
// the Linux console keeps them in its keyboard flags, and the X display the
// terminal runs on shows them in its keyboard's indicators (right over a
// forwarded display too).
//
// Nothing the guide shows or reads waits for them. The console's flags are
// a call that returns at once. The display is followed on a thread of its
// own, which loads libX11 (so that the terminal program does not need it),
// connects, and then hears of every change of the indicators as it
// happens; until its first answer the locks are what the terminal says, as
// without a display, and a display that does not take the connection
// within kDisplayAnswer (one that never answers, answers garbage, is
// stopped), or does not tell the states within kDisplayStates, is given up
// for the run. A display that stops later only stops the news.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"

namespace kpg {

class DebugLog;

/// Where the lock states are read from, as LockState bits with kLocksKnown.
class LockLights {
 public:
  /// How long the X display has, from the opening, to accept the
  /// connection (its setup's answer), and then to tell the states: a
  /// display far away answers each of the few round trips in its time.
  static constexpr std::chrono::milliseconds kDisplayAnswer{500};
  static constexpr std::chrono::milliseconds kDisplayStates{5'000};

  virtual ~LockLights() = default;
  /// The states as last known, without waiting; nullopt while none is
  /// known yet, or once the source has failed (it stays failed).
  virtual std::optional<std::uint8_t> read() = 0;
  /// Whether the source has failed or was given up: it tells nothing more.
  virtual bool failed() = 0;
  /// A descriptor that turns readable when read() or failed() may have
  /// news (a change of the states, a failure), to wait on beside the
  /// input; read() empties it. -1: none, the states are read at each wait.
  virtual int changes_fd() const { return -1; }
  /// Lines for the debug log since the last call: what was tried, what
  /// came of it, why it failed.
  virtual std::vector<std::string> take_notes() { return {}; }
  /// What the states come from, for the debug log.
  virtual std::string source() const = 0;

  /// The source for the terminal on `tty`: the Linux console's keyboard
  /// flags when it is a virtual console; else the X display `display`
  /// names (null or empty: none), followed from now on; else none. Returns
  /// at once. What is known now goes to `log`, the rest to take_notes().
  static std::unique_ptr<LockLights> open(int tty, const char* display, DebugLog& log);
};

/// The X display `display`'s Caps Lock and Num Lock indicators, followed
/// on a thread of its own from now on.
std::unique_ptr<LockLights> follow_x_indicators(const std::string& display);

/// `key` as typed with `locks` (LockState bits, kLocksKnown set): a letter
/// the terminal sent in capitals with Caps Lock on was the letter key
/// alone, a small one the key with Shift, as the terminal turned them. The
/// states travel with the key, as a terminal reporting them would send them.
KeyPress with_locks(KeyPress key, std::uint8_t locks);

/// Whether the key a terminal sent means another key with other lock
/// states (a letter, typed without Ctrl).
bool depends_on_locks(const KeyPress& key);

/// The shift-state flags (Caps Lock 40h, Num Lock 20h) of `locks`.
std::uint8_t shift_flags_of(std::uint8_t locks);

}  // namespace kpg
