// The window's keyboard messages as the PC keyboard's presses, worked out
// without a window, so that the rules are tested on any system.
//
// A key-down carries the PC's scan code and the extended flag (the E0h
// prefix: grey keys against the keypad's) in its lParam, and the console's
// rules find the key by that place (console_keys.h). The keys that print
// go by the shared rule of the pixel hosts (host/pixels/typed_key.h): a
// printing key waits for the character the layout types with it (the
// WM_CHAR that TranslateMessage makes of the key-down), a letter giving its
// letter with the Shift held, for the console's Shift and Caps Lock rule,
// unless Ctrl or Alt are held, when its place counts (the letter keys by
// their virtual-key code, the layout's letter). AltGr is neither: AltGr+Q
// types @ on a German board. The space bar is the space at its key-down. A
// dead key types nothing; the character it makes with the next key (ê)
// comes with that key.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "console/keys.h"

namespace kpg {

/// One keyboard message as the window procedure gets it.
struct WindowKeyMessage {
  enum Kind : std::uint8_t {
    kDown,      ///< WM_KEYDOWN, WM_SYSKEYDOWN
    kUp,        ///< WM_KEYUP, WM_SYSKEYUP
    kCharacter, ///< WM_CHAR, WM_SYSCHAR: one UTF-16 unit
    kDeadCharacter,  ///< WM_DEADCHAR, WM_SYSDEADCHAR
  };
  Kind kind = kDown;
  std::uint32_t wparam = 0;  ///< the virtual-key code, or the character
  std::uint32_t lparam = 0;  ///< repeat count, scan code, extended, context and previous-state bits
};

/// The lParam of a key message with `scan` (its low byte the PC's scan
/// code, 0xE0xx for an extended key), `repeat` (the key was down already)
/// and `alt` (the context bit: Alt held).
constexpr std::uint32_t key_lparam(std::uint16_t scan, bool repeat = false, bool alt = false) {
  return 1u | (std::uint32_t{scan} & 0xFFu) << 16 | ((scan & 0xFF00u) == 0xE000u ? 1u << 24 : 0u) |
         (alt ? 1u << 29 : 0u) | (repeat ? 1u << 30 : 0u);
}

/// The console's control-key bits (console_keys.h: Shift, the left and
/// right Ctrl and Alt, the locks) from GetKeyState, which `key_state`
/// stands for: given a virtual-key code, its state (bit 15 down, bit 0
/// toggled on).
std::uint32_t window_control_state(const std::function<short(int)>& key_state);

/// Whether a message is Alt+Enter going down (not a repeat), which the
/// window keeps for full screen.
bool is_full_screen_toggle(const WindowKeyMessage& message);
/// Whether a message is Alt+F4 going down, which closes the window as
/// everywhere on Windows.
bool is_close_request(const WindowKeyMessage& message);

class WindowKeys {
 public:
  /// The presses a message stands for, with `control_state` (the modifiers
  /// and locks as the message came: window_control_state) giving the
  /// modifiers held and the lock states. A key held down repeats but
  /// Shift, Ctrl, Alt and the locks, which act once.
  std::vector<KeyPress> take(const WindowKeyMessage& message, std::uint32_t control_state);

 private:
  enum class After : std::uint8_t {
    kNothing,     ///< characters that come now belong to no key (or to one already given)
    kCharacter,   ///< the last key-down's press is its character: place_ held
    kAnyCharacter,  ///< an input method's or a program's characters, of no place
  };
  After after_ = After::kNothing;
  std::optional<KeyPress> place_;
  std::uint8_t held_ = 0;  ///< modifiers for the character to come
  char16_t high_surrogate_ = 0;
};

}  // namespace kpg
