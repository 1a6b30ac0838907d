// The user's Caps Lock and Num Lock where the terminal does not report
// them with its keys.
//
// A terminal without the kitty keyboard protocol sends what a key typed,
// not the key: with Caps Lock on, the S key alone arrives as "S", which
// reads as Shift with S. The machine often knows the locks all the same:
// the Linux console keeps them in its keyboard flags, and the X display the
// terminal runs on shows them in its keyboard's indicators (right over a
// forwarded display too). libX11 is loaded when a display is named, so
// that the terminal program does not need it; a display that cannot be
// reached costs one failed connection at start.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/keys.h"

namespace kpg {

class DebugLog;

/// Where the lock states are read from, as LockState bits with kLocksKnown.
class LockLights {
 public:
  virtual ~LockLights() = default;
  /// The states now; nullopt once the source has failed (it stays failed).
  virtual std::optional<std::uint8_t> read() = 0;
  /// What the states come from, for the debug log.
  virtual std::string source() const = 0;

  /// The source for the terminal on `tty`: the Linux console's keyboard
  /// flags when it is a virtual console; else the X display `display`
  /// names (null or empty: none) when libX11 loads and the display answers
  /// with its keyboard extension; else none. What was tried goes to `log`.
  static std::unique_ptr<LockLights> open(int tty, const char* display, DebugLog& log);
};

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
