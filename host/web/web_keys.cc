/*
 * Turns a browser keydown into the presses the console reads. The key is found by its place first,
 * then filtered, and what is left goes to typed_key with the browser's key text and the modifiers
 * held. BrowserKeyboard wraps this and puts lock-key presses in front when the browser's lock
 * states differ from the ones it remembers. Those two states carry over from event to event, so
 * the events must reach one BrowserKeyboard in the order they happened.
 */
#include "host/web/web_keys.h"

#include <array>

#include "host/pixels/typed_key.h"

namespace kpg {
namespace {

struct PlacedKey {
  std::string_view code;
  // Holds no modifiers: key_press_for works them out from the event and hands them to typed_key.
  KeyPress press;
};

constexpr KeyPress character(char c) { return {Key::kCharacter, static_cast<std::uint8_t>(c), 0}; }
constexpr KeyPress named(Key key) { return {key, 0, 0}; }

// The keys by place, as the US board labels them. Letters and digits are
// worked out from their codes ("KeyQ", "Digit7").
constexpr std::array<PlacedKey, 65> kPlacedKeys{{
    {"Minus", character('-')}, {"Equal", character('=')}, {"BracketLeft", character('[')},
    {"BracketRight", character(']')}, {"Semicolon", character(';')}, {"Quote", character('\'')},
    {"Backquote", character('`')}, {"Comma", character(',')}, {"Period", character('.')},
    {"Slash", character('/')}, {"Space", character(' ')},
    // The extra key of the 102-key board gives the backslash key's characters.
    {"Backslash", character('\\')}, {"IntlBackslash", character('\\')},
    {"Enter", named(Key::kEnter)}, {"Escape", named(Key::kEscape)}, {"Tab", named(Key::kTab)},
    {"Backspace", named(Key::kBackspace)},
    {"ArrowUp", named(Key::kUp)}, {"ArrowDown", named(Key::kDown)}, {"ArrowLeft", named(Key::kLeft)},
    {"ArrowRight", named(Key::kRight)},
    {"Insert", named(Key::kInsert)}, {"Delete", named(Key::kDelete)}, {"Home", named(Key::kHome)},
    {"End", named(Key::kEnd)}, {"PageUp", named(Key::kPageUp)}, {"PageDown", named(Key::kPageDown)},
    {"F1", named(Key::kF1)}, {"F2", named(Key::kF2)}, {"F3", named(Key::kF3)}, {"F4", named(Key::kF4)},
    {"F5", named(Key::kF5)}, {"F6", named(Key::kF6)}, {"F7", named(Key::kF7)}, {"F8", named(Key::kF8)},
    {"F9", named(Key::kF9)}, {"F10", named(Key::kF10)}, {"F11", named(Key::kF11)}, {"F12", named(Key::kF12)},
    {"Numpad0", named(Key::kKeypad0)}, {"Numpad1", named(Key::kKeypad1)}, {"Numpad2", named(Key::kKeypad2)},
    {"Numpad3", named(Key::kKeypad3)}, {"Numpad4", named(Key::kKeypad4)}, {"Numpad5", named(Key::kKeypad5)},
    {"Numpad6", named(Key::kKeypad6)}, {"Numpad7", named(Key::kKeypad7)}, {"Numpad8", named(Key::kKeypad8)},
    {"Numpad9", named(Key::kKeypad9)}, {"NumpadDecimal", named(Key::kKeypadPoint)},
    {"NumpadEnter", named(Key::kKeypadEnter)}, {"NumpadAdd", named(Key::kKeypadPlus)},
    {"NumpadSubtract", named(Key::kKeypadMinus)}, {"NumpadMultiply", named(Key::kKeypadStar)},
    {"NumpadDivide", named(Key::kKeypadSlash)},
    {"ShiftLeft", named(Key::kShift)}, {"ShiftRight", named(Key::kShift)},
    {"ControlLeft", named(Key::kCtrl)}, {"ControlRight", named(Key::kCtrl)},
    // Right Alt is Alt on the US board, whatever the user's layout makes of it.
    {"AltLeft", named(Key::kAlt)}, {"AltRight", named(Key::kAlt)},
    {"CapsLock", named(Key::kCapsLock)}, {"NumLock", named(Key::kNumLock)},
    {"ScrollLock", named(Key::kScrollLock)}, {"Pause", named(Key::kBreak)},
}};

std::optional<KeyPress> key_at(std::string_view code) {
  // The length is tested before code[3] is read, so a shorter code falls through to the table.
  // "KeyQ" gives 'Q' - 'A' + 'a', which is 'q'; capitals are left to the Shift and Caps Lock
  // states.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return character(static_cast<char>(code[3] - 'A' + 'a'));
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') return character(code[5]);
  for (const PlacedKey& placed : kPlacedKeys)
    if (placed.code == code) return placed.press;
  return std::nullopt;
}

}  // namespace

std::optional<KeyPress> key_press_for(const BrowserKey& event) {
  std::uint8_t held = 0;
  if (event.shift) held |= kShiftHeld;
  if (event.ctrl) held |= kCtrlHeld;
  if (event.alt) held |= kAltHeld;
  std::optional<KeyPress> press = key_at(event.code);
  if (!press) return std::nullopt;
  // The table gives kBreak for "Pause" whatever is held, so the Ctrl that makes it a Break is
  // required here.
  if (press->key == Key::kBreak && !event.ctrl) return std::nullopt;
  // Tested on the key found by place, so a held letter still repeats while a held Shift gives one
  // press.
  if (event.repeat && acts_once(press->key)) return std::nullopt;
  return typed_key(press, event.key, held);
}

std::vector<KeyPress> BrowserKeyboard::presses_for(const BrowserKey& event) {
  std::vector<KeyPress> presses;
  // Worked out before the lock states are touched; key_press_for neither reads nor changes them.
  const std::optional<KeyPress> press = key_press_for(event);
  const bool is_caps = event.code == "CapsLock", is_num = event.code == "NumLock";
  if (is_caps || is_num) {
    // Returning before the toggle matters: a repeat that flipped the state would leave it out of
    // step with the console, which gets no press.
    if (!press) return presses;  // held down: acts once
    (is_caps ? caps_lock_ : num_lock_) = !(is_caps ? caps_lock_ : num_lock_);
    // The event's own lock flags are not compared here. If they disagree with the toggled state,
    // the next event of another key shows it and adds a correcting press.
    presses.push_back(*press);
    return presses;
  }
  // Lock presses go in before the key's own, so the console has the new state when the key
  // arrives. With Caps Lock already on when the page starts, the first "KeyA" gives two presses:
  // Caps Lock, then the letter. A key that gives no press still brings the lock changes along.
  if (event.caps_lock != caps_lock_) {
    caps_lock_ = event.caps_lock;
    presses.push_back(KeyPress{Key::kCapsLock, 0, 0});
  }
  if (event.num_lock != num_lock_) {
    num_lock_ = event.num_lock;
    presses.push_back(KeyPress{Key::kNumLock, 0, 0});
  }
  if (press) presses.push_back(*press);
  return presses;
}

}  // namespace kpg
