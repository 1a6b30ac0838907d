#include "host/window/key_mapping.h"

#include "base/utf8.h"
#include "console/keyboard.h"
#include "host/pixels/typed_key.h"

namespace kpg {
namespace {

KeyPress character(char c) { return {Key::kCharacter, static_cast<std::uint8_t>(c), 0}; }
KeyPress named(Key key) { return {key, 0, 0}; }

std::optional<KeyPress> key_at(SDL_Scancode scancode) {
  // SDL numbers the letter places in alphabetical order, so the distance from A is the distance
  // from 'a': the place of C is 2 on and gives 'c'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return character(static_cast<char>('a' + (scancode - SDL_SCANCODE_A)));
  // The place of 0 comes after that of 9 in SDL's numbering, not before 1, so it has its own case
  // in the switch below. The keypad's 0 is likewise apart.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return character(static_cast<char>('1' + (scancode - SDL_SCANCODE_1)));
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return named(function_key(1 + (scancode - SDL_SCANCODE_F1)));
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    return named(keypad_digit_key(1 + (scancode - SDL_SCANCODE_KP_1)));
  switch (scancode) {
    case SDL_SCANCODE_0: return character('0');
    case SDL_SCANCODE_MINUS: return character('-');
    case SDL_SCANCODE_EQUALS: return character('=');
    case SDL_SCANCODE_LEFTBRACKET: return character('[');
    case SDL_SCANCODE_RIGHTBRACKET: return character(']');
    case SDL_SCANCODE_SEMICOLON: return character(';');
    case SDL_SCANCODE_APOSTROPHE: return character('\'');
    case SDL_SCANCODE_GRAVE: return character('`');
    case SDL_SCANCODE_COMMA: return character(',');
    case SDL_SCANCODE_PERIOD: return character('.');
    case SDL_SCANCODE_SLASH: return character('/');
    case SDL_SCANCODE_SPACE: return character(' ');
    // The extra keys of the 102-key board sit where the US board has its
    // backslash key, and give its characters.
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_NONUSBACKSLASH: return character('\\');
    case SDL_SCANCODE_RETURN: return named(Key::kEnter);
    case SDL_SCANCODE_ESCAPE: return named(Key::kEscape);
    case SDL_SCANCODE_TAB: return named(Key::kTab);
    case SDL_SCANCODE_BACKSPACE: return named(Key::kBackspace);
    case SDL_SCANCODE_UP: return named(Key::kUp);
    case SDL_SCANCODE_DOWN: return named(Key::kDown);
    case SDL_SCANCODE_LEFT: return named(Key::kLeft);
    case SDL_SCANCODE_RIGHT: return named(Key::kRight);
    case SDL_SCANCODE_INSERT: return named(Key::kInsert);
    case SDL_SCANCODE_DELETE: return named(Key::kDelete);
    case SDL_SCANCODE_HOME: return named(Key::kHome);
    case SDL_SCANCODE_END: return named(Key::kEnd);
    case SDL_SCANCODE_PAGEUP: return named(Key::kPageUp);
    case SDL_SCANCODE_PAGEDOWN: return named(Key::kPageDown);
    case SDL_SCANCODE_KP_0: return named(Key::kKeypad0);
    case SDL_SCANCODE_KP_PERIOD: return named(Key::kKeypadPoint);
    case SDL_SCANCODE_KP_ENTER: return named(Key::kKeypadEnter);
    case SDL_SCANCODE_KP_PLUS: return named(Key::kKeypadPlus);
    case SDL_SCANCODE_KP_MINUS: return named(Key::kKeypadMinus);
    case SDL_SCANCODE_KP_MULTIPLY: return named(Key::kKeypadStar);
    case SDL_SCANCODE_KP_DIVIDE: return named(Key::kKeypadSlash);
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return named(Key::kShift);
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return named(Key::kCtrl);
    // Right Alt is Alt on the US board, whatever the desktop makes of it.
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return named(Key::kAlt);
    case SDL_SCANCODE_CAPSLOCK: return named(Key::kCapsLock);
    case SDL_SCANCODE_NUMLOCKCLEAR: return named(Key::kNumLock);
    case SDL_SCANCODE_SCROLLLOCK: return named(Key::kScrollLock);
    default: return std::nullopt;
  }
}

// The keys of the main block that print a character: their places give
// the US layout's characters in key_at.
bool is_printing_place(SDL_Scancode scancode) {
  // One range is enough: SDL numbers A to Z, then 1 to 9, then 0, without a gap.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_0) return true;  // letters and digits
  switch (scancode) {
    case SDL_SCANCODE_MINUS: case SDL_SCANCODE_EQUALS: case SDL_SCANCODE_LEFTBRACKET:
    case SDL_SCANCODE_RIGHTBRACKET: case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_SEMICOLON: case SDL_SCANCODE_APOSTROPHE: case SDL_SCANCODE_GRAVE:
    case SDL_SCANCODE_COMMA: case SDL_SCANCODE_PERIOD: case SDL_SCANCODE_SLASH:
    case SDL_SCANCODE_NONUSBACKSLASH: case SDL_SCANCODE_SPACE: return true;
    default: return false;
  }
}

bool is_letter(SDL_Keycode sym) { return sym >= SDLK_a && sym <= SDLK_z; }

// AltGr: the third level of a layout. X11 reports it as the mode switch.
bool alt_gr(std::uint16_t mod) { return (mod & KMOD_MODE) != 0; }
// The mode switch outranks the others: a state with both KMOD_ALT and KMOD_MODE is AltGr, and so
// counts as typing, not as an Alt combination.
bool ctrl_or_alt(std::uint16_t mod) { return (mod & (KMOD_CTRL | KMOD_ALT)) != 0 && !alt_gr(mod); }

// Left and right keys fold into one bit each, as the KMOD masks cover both sides. The lock keys
// are left out; lock_flags_for gives those.
std::uint8_t modifiers_of(std::uint16_t mod) {
  std::uint8_t held = 0;
  if (mod & KMOD_SHIFT) held |= kShiftHeld;
  if (mod & KMOD_CTRL) held |= kCtrlHeld;
  // Some layouts turn Right Alt into a mode switch of their own.
  if (mod & (KMOD_ALT | KMOD_MODE)) held |= kAltHeld;
  return held;
}

}  // namespace

std::optional<KeyPress> key_press_for(const SDL_Keysym& keysym) {
  const std::uint8_t held = modifiers_of(keysym.mod);
  if (keysym.scancode == SDL_SCANCODE_PAUSE) {
    if (!(held & kCtrlHeld)) return std::nullopt;
    return KeyPress{Key::kBreak, 0, held};
  }
  if (types_text(keysym)) return std::nullopt;
  const std::optional<KeyPress> place = key_at(keysym.scancode);
  if (!place) return std::nullopt;
  // What the layout types is known at the key-down for a letter alone (its
  // key code); the other printing keys get here only with Ctrl or Alt, or
  // are the space bar, and go by place.
  const char letter[] = {static_cast<char>(keysym.sym), '\0'};
  const bool typed_letter = is_printing_place(keysym.scancode) && is_letter(keysym.sym);
  return typed_key(place, typed_letter ? std::string_view(letter) : std::string_view(), held);
}

bool types_text(const SDL_Keysym& keysym) {
  if (!is_printing_place(keysym.scancode)) return false;
  // Comes before the letter test below, so that a letter key held with AltGr counts as text: what
  // it types at that level need not be its own letter.
  if (alt_gr(keysym.mod)) return true;
  if (ctrl_or_alt(keysym.mod)) return false;
  return !is_letter(keysym.sym) && keysym.scancode != SDL_SCANCODE_SPACE;
}

std::vector<KeyPress> text_presses(std::string_view utf8, std::uint16_t with_modifiers) {
  std::vector<KeyPress> presses;
  if (ctrl_or_alt(with_modifiers)) return presses;
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Step step = decode_utf8(utf8.substr(at));
    at += step.length;
    if (step.kind != Utf8Step::kCharacter || step.character == U' ') continue;
    const char32_t character = step.character;
    if ((character >= U'a' && character <= U'z') || (character >= U'A' && character <= U'Z')) {
      // Typed with AltGr, a letter's key-down gave nothing; otherwise it did.
      if (!alt_gr(with_modifiers)) continue;
    }
    // Text comes apart from its key: no place, and a capital as its letter
    // with Shift, as the US board types it.
    const std::uint8_t held = character >= U'A' && character <= U'Z' ? kShiftHeld : 0;
    if (std::optional<KeyPress> press = typed_key(std::nullopt, utf8.substr(at - step.length, step.length), held))
      presses.push_back(*press);
  }
  return presses;
}

bool is_keypad_key(const SDL_Keysym& keysym) {
  // SDL numbers these keys in one run: divide, multiply, minus, plus, Enter, 1 to 9, 0, point.
  return keysym.scancode >= SDL_SCANCODE_KP_DIVIDE && keysym.scancode <= SDL_SCANCODE_KP_PERIOD;
}

// modifiers_of counts the mode switch as Alt, so AltGr+Enter is taken as well, with either Enter
// key.
bool is_full_screen_toggle(const SDL_Keysym& keysym) {
  return (keysym.scancode == SDL_SCANCODE_RETURN || keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
         (modifiers_of(keysym.mod) & kAltHeld) != 0;
}

std::uint8_t lock_flags_for(std::uint16_t sdl_modifiers) {
  std::uint8_t flags = 0;
  if (sdl_modifiers & KMOD_CAPS) flags |= kCapsLockFlag;
  if (sdl_modifiers & KMOD_NUM) flags |= kNumLockFlag;
  if (sdl_modifiers & KMOD_SCROLL) flags |= kScrollLockFlag;
  return flags;
}

}  // namespace kpg
