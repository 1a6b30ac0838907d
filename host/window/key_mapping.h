// The window's keyboard as the PC's: SDL key-down events to key presses.
//
// Keys are found by their place on the keyboard (the scan code), not by
// what the desktop's layout types, because the PC's keyboard routine knew
// only places and gave them the US layout's characters. The keypad keeps
// its own keys; whether they type digits is the console's business, from
// its Num Lock bit, as are Caps Lock and the case of letters.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "console/keys.h"

namespace kpg {

/// The press that a key going down stands for, with the Shift, Ctrl and Alt
/// held in `keysym.mod`; none for keys the PC keyboard lacked, and for
/// Pause without Ctrl (Ctrl+Pause is Ctrl+Break).
std::optional<KeyPress> key_press_for(const SDL_Keysym& keysym);

/// Whether a key-down is Alt+Enter, which the window keeps for itself.
bool is_full_screen_toggle(const SDL_Keysym& keysym);

/// Whether a repeat of this key (held down) counts as a new press: the lock
/// keys and Shift, Ctrl and Alt alone act once however long they are held.
bool repeats(const KeyPress& press);

/// The lock states of an SDL modifier state as shift-state bits (Caps Lock
/// 40h, Num Lock 20h, Scroll Lock 10h).
std::uint8_t lock_flags_for(std::uint16_t sdl_modifiers);

}  // namespace kpg
