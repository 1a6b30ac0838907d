// The window's keyboard as a PC's with a keyboard driver for the user's
// layout: SDL key-down and text events to key presses.
//
// The keys that print a character give the character of the desktop's
// layout, by the rule the page follows too (host/pixels/typed_key.h): a
// letter key gives its letter (SDL's key code) at the key-down; any other
// printing key gives what the layout types with the Shift and AltGr held
// (SDL's text event), so a French keyboard's key labelled M gives "m" and
// its top row "&" or "1". With Ctrl or Alt those keys are taken by their
// place. The keys that print nothing (the arrows, the keypad, Enter, Esc,
// the function keys) are found by their place (the scan code) on every
// layout. Whether the keypad types digits is the console's business, from
// its Num Lock bit.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/keys.h"

namespace kpg {

/// The press that a key going down stands for, with the Shift, Ctrl and Alt
/// held in `keysym.mod`; none for keys the PC keyboard lacked, for Pause
/// without Ctrl (Ctrl+Pause is Ctrl+Break), and for the keys whose
/// character comes in the text event that follows (types_text).
std::optional<KeyPress> key_press_for(const SDL_Keysym& keysym);

/// Whether the character of this key-down comes as text (text_presses):
/// a printing key other than a letter or the space bar, without Ctrl or
/// Alt, or any printing key with AltGr.
bool types_text(const SDL_Keysym& keysym);

/// The presses for text the layout typed (UTF-8): each character the code
/// page has, as the press that gives it. Letters of A to Z and the space
/// are left out: their keys give them at the key-down, where the console's
/// Shift and Caps Lock rule applies to them. `with_modifiers`: the SDL
/// modifier state when the text came; with Ctrl or Alt (not AltGr) held
/// nothing is taken, the key-down gave the press.
std::vector<KeyPress> text_presses(std::string_view utf8, std::uint16_t with_modifiers);

/// Whether the key is one of the keypad's (its digits, point, operators
/// and Enter), which SDL reports as a key and, where it types, as text too.
bool is_keypad_key(const SDL_Keysym& keysym);

/// Whether a key-down is Alt+Enter, which the window keeps for itself.
bool is_full_screen_toggle(const SDL_Keysym& keysym);

/// The lock states of an SDL modifier state as shift-state bits (Caps Lock
/// 40h, Num Lock 20h, Scroll Lock 10h).
std::uint8_t lock_flags_for(std::uint16_t sdl_modifiers);

}  // namespace kpg
