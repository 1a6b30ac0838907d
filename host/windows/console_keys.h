// The Windows console's key events as the PC keyboard's presses, worked
// out without the console itself, so that the rules are tested on any
// system.
//
// A key is found by its place, the PC's own scan code that the console
// reports with every key, and the enhanced-key flag that tells the grey
// keys (the arrows, Insert, the right Ctrl and Alt) from the keypad's,
// which share their codes, as the PC's E0h prefix did. The letter keys
// give the layout's letter (the virtual-key code), to which the console
// applies Shift, Caps Lock and Ctrl as the PC's keyboard routine did; the
// other printing keys give the character the layout types, unless Ctrl
// or Alt are held, when their place counts, as the PC's control and Alt
// codes belong to places. The lock states come with every key.
#pragma once

#include <cstdint>
#include <vector>

#include "console/keys.h"

namespace kpg {

/// The fields of a KEY_EVENT_RECORD that say which key it was.
struct ConsoleKeyEvent {
  bool down = true;
  int repeat = 1;                    ///< wRepeatCount
  std::uint16_t virtual_key = 0;     ///< wVirtualKeyCode
  std::uint16_t scan_code = 0;       ///< wVirtualScanCode
  char16_t character = 0;            ///< uChar.UnicodeChar: what the layout types, 0 for none
  std::uint32_t control_state = 0;   ///< dwControlKeyState
};

/// dwControlKeyState's bits.
enum ConsoleControlState : std::uint32_t {
  kConsoleRightAlt = 0x0001,
  kConsoleLeftAlt = 0x0002,
  kConsoleRightCtrl = 0x0004,
  kConsoleLeftCtrl = 0x0008,
  kConsoleShift = 0x0010,
  kConsoleNumLock = 0x0020,
  kConsoleScrollLock = 0x0040,
  kConsoleCapsLock = 0x0080,
  kConsoleEnhanced = 0x0100,
};

/// The presses a key event stands for: none for a key going up, for a key
/// the PC keyboard lacked, for Pause without Ctrl; as many as its repeat
/// count, but one for Shift, Ctrl, Alt and the locks, which act once. Each
/// carries the lock states the event reported.
std::vector<KeyPress> console_key_presses(const ConsoleKeyEvent& event);

/// The lock states of a control-key state as shift-state bits (Caps Lock
/// 40h, Num Lock 20h, Scroll Lock 10h).
std::uint8_t console_lock_flags(std::uint32_t control_state);

}  // namespace kpg
