#include "host/web/web_keys.h"

#include <array>

#include "base/utf8.h"
#include "graphics/cp437.h"

namespace kpg {
namespace {

struct PlacedKey {
  std::string_view code;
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
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return character(static_cast<char>(code[3] - 'A' + 'a'));
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') return character(code[5]);
  for (const PlacedKey& placed : kPlacedKeys)
    if (placed.code == code) return placed.press;
  return std::nullopt;
}

// The one code point `text` holds in UTF-8; none for more, fewer or a
// malformed sequence (the names "Dead", "Unidentified" and the like).
std::optional<char32_t> single_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const Utf8Step step = decode_utf8(text);
  if (step.kind != Utf8Step::kCharacter || step.length != text.size()) return std::nullopt;
  return step.character;
}

// The press that types `typed` on the PC: a key of the US board (with
// Shift where that board needs it), or the code-page-437 character as it
// is; none when the code page lacks it.
std::optional<KeyPress> press_typing(char32_t typed) {
  if (typed >= 0x20 && typed < 0x7F) return key_for_character(static_cast<std::uint8_t>(typed));
  const std::optional<std::uint8_t> code = unicode_to_cp437(typed);
  if (!code || *code < 0x80) return std::nullopt;
  return KeyPress{Key::kGlyph, *code, 0};
}

}  // namespace

std::optional<KeyPress> key_press_for(const BrowserKey& event) {
  std::uint8_t held = 0;
  if (event.shift) held |= kShiftHeld;
  if (event.ctrl) held |= kCtrlHeld;
  if (event.alt) held |= kAltHeld;
  std::optional<KeyPress> press = key_at(event.code);
  if (!press) return std::nullopt;
  if (press->key == Key::kBreak && !event.ctrl) return std::nullopt;
  if (event.repeat && acts_once(press->key)) return std::nullopt;
  press->modifiers = held;
  if (press->key != Key::kCharacter) return press;

  const std::optional<char32_t> typed = single_code_point(event.key);
  if (!typed) return press;
  // A letter keeps the Shift held, so that Caps Lock and Shift decide its
  // case in the console as they do for every letter.
  const char32_t lower = *typed >= 'A' && *typed <= 'Z' ? *typed - 'A' + 'a' : *typed;
  if (lower >= 'a' && lower <= 'z') return KeyPress{Key::kCharacter, static_cast<std::uint8_t>(lower), held};
  // Any other character is the layout's as typed, Shift included, as the
  // window takes the text its layout types; with Ctrl or Alt the key goes
  // by place, as there.
  if (event.ctrl || event.alt) return press;
  std::optional<KeyPress> layout = press_typing(*typed);
  return layout ? layout : press;
}

std::vector<KeyPress> BrowserKeyboard::presses_for(const BrowserKey& event) {
  std::vector<KeyPress> presses;
  const std::optional<KeyPress> press = key_press_for(event);
  const bool is_caps = event.code == "CapsLock", is_num = event.code == "NumLock";
  if (is_caps || is_num) {
    if (!press) return presses;  // held down: acts once
    (is_caps ? caps_lock_ : num_lock_) = !(is_caps ? caps_lock_ : num_lock_);
    presses.push_back(*press);
    return presses;
  }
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
