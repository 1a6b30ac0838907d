#include "console/keyboard.h"

#include <string_view>

namespace kpg {
namespace {

std::string extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }
std::string character(int code) { return std::string(1, static_cast<char>(code)); }

// Scan codes of the letter keys, 'a' to 'z'.
constexpr unsigned char kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
constexpr std::string_view kPunctuation = "-=[];'`\\,./";
constexpr std::string_view kShiftedPunctuation = "_+{}:\"~|<>?";

// The navigation keys: plain, with Ctrl (0: no code).
struct Navigation {
  int plain;
  int ctrl;
};

Navigation navigation(Key key) {
  switch (key) {
    case Key::kHome: return {71, 119};
    case Key::kUp: return {72, 141};
    case Key::kPageUp: return {73, 132};
    case Key::kLeft: return {75, 115};
    case Key::kRight: return {77, 116};
    case Key::kEnd: return {79, 117};
    case Key::kDown: return {80, 145};
    case Key::kPageDown: return {81, 118};
    case Key::kInsert: return {82, 146};
    case Key::kDelete: return {83, 147};
    default: return {0, 0};
  }
}

// The grey key a keypad key stands for while it does not type a digit.
Key keypad_navigation(Key key) {
  switch (key) {
    case Key::kKeypad7: return Key::kHome;
    case Key::kKeypad8: return Key::kUp;
    case Key::kKeypad9: return Key::kPageUp;
    case Key::kKeypad4: return Key::kLeft;
    case Key::kKeypad6: return Key::kRight;
    case Key::kKeypad1: return Key::kEnd;
    case Key::kKeypad2: return Key::kDown;
    case Key::kKeypad3: return Key::kPageDown;
    case Key::kKeypad0: return Key::kInsert;
    case Key::kKeypadPoint: return Key::kDelete;
    default: return Key::kNone;
  }
}

std::optional<QueuedKey> text(std::string s) { return QueuedKey{std::move(s), false}; }

std::optional<QueuedKey> navigation_text(Key key, bool ctrl, std::uint8_t& flags) {
  Navigation codes = navigation(key);
  if (key == Key::kInsert && !ctrl) flags ^= kInsertFlag;
  int code = ctrl ? codes.ctrl : codes.plain;
  return text(extended(code));
}

std::optional<QueuedKey> function_key_text(int index, bool shift, bool ctrl, bool alt) {
  // F1..F10 have one block of codes per modifier; F11 and F12 came later.
  if (index < 10) {
    int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
    return text(extended(base + index));
  }
  int base = alt ? 139 : ctrl ? 137 : shift ? 135 : 133;
  return text(extended(base + index - 10));
}

std::optional<QueuedKey> character_text(std::uint8_t code, bool shift, bool ctrl, bool alt, std::uint8_t flags) {
  if (code >= 'a' && code <= 'z') {
    if (alt) return text(extended(kLetterScan[code - 'a']));
    if (ctrl) return text(character(code - 'a' + 1));
    bool capital = shift != ((flags & kCapsLockFlag) != 0);
    return text(character(capital ? code - 'a' + 'A' : code));
  }
  if (code >= '0' && code <= '9') {
    int digit = code - '0';
    if (alt) return text(extended(digit == 0 ? 129 : 119 + digit));
    if (ctrl) {
      if (code == '2') return text(extended(3));
      if (code == '6') return text(character(30));
      return std::nullopt;
    }
    return text(character(shift ? kShiftedDigits[static_cast<std::size_t>(digit)] : code));
  }
  if (code == ' ') return text(" ");
  auto at = kPunctuation.find(static_cast<char>(code));
  if (at == std::string_view::npos) return std::nullopt;
  if (alt) {
    if (code == '-') return text(extended(130));
    if (code == '=') return text(extended(131));
    return std::nullopt;
  }
  if (ctrl) {
    switch (code) {
      case '[': return text(character(27));
      case '\\': return text(character(28));
      case ']': return text(character(29));
      case '-': return text(character(31));
      default: return std::nullopt;
    }
  }
  return text(character(shift ? kShiftedPunctuation[at] : code));
}

}  // namespace

std::optional<QueuedKey> translate_key(const KeyPress& press, std::uint8_t& flags) {
  const bool shift = press.modifiers & kShiftHeld;
  const bool ctrl = press.modifiers & kCtrlHeld;
  const bool alt = press.modifiers & kAltHeld;
  // The held-key bits follow every press; a release is never reported, so
  // they hold what the last press said.
  flags = static_cast<std::uint8_t>((flags & 0xF0) | (shift ? kLeftShiftFlag : 0) | (ctrl ? kCtrlFlag : 0) |
                                    (alt ? kAltFlag : 0));
  switch (press.key) {
    case Key::kNone: return std::nullopt;
    case Key::kShift:
      flags |= kLeftShiftFlag;
      return std::nullopt;
    case Key::kCtrl:
      flags |= kCtrlFlag;
      return std::nullopt;
    case Key::kAlt:
      flags |= kAltFlag;
      return std::nullopt;
    case Key::kCapsLock: flags ^= kCapsLockFlag; return std::nullopt;
    case Key::kNumLock: flags ^= kNumLockFlag; return std::nullopt;
    case Key::kScrollLock: flags ^= kScrollLockFlag; return std::nullopt;
    case Key::kBreak: return QueuedKey{"", true};
    case Key::kGlyph:
      if (press.code == 0) return std::nullopt;
      return text(character(press.code));
    case Key::kCharacter: return character_text(press.code, shift, ctrl, alt, flags);
    case Key::kEnter:
    case Key::kKeypadEnter:
      if (alt) return std::nullopt;
      return text(character(ctrl ? 10 : 13));
    case Key::kEscape: return text(character(27));
    case Key::kTab:
      if (ctrl || alt) return std::nullopt;
      return text(shift ? extended(15) : character(9));
    case Key::kBackspace:
      if (alt) return std::nullopt;
      return text(character(ctrl ? 127 : 8));
    case Key::kUp: case Key::kDown: case Key::kLeft: case Key::kRight:
    case Key::kInsert: case Key::kDelete: case Key::kHome: case Key::kEnd:
    case Key::kPageUp: case Key::kPageDown:
      if (alt) return std::nullopt;
      return navigation_text(press.key, ctrl, flags);
    case Key::kF1: case Key::kF2: case Key::kF3: case Key::kF4: case Key::kF5: case Key::kF6:
    case Key::kF7: case Key::kF8: case Key::kF9: case Key::kF10: case Key::kF11: case Key::kF12:
      return function_key_text(function_key_number(press.key) - 1, shift, ctrl, alt);
    case Key::kKeypadPlus: return text("+");
    case Key::kKeypadMinus: return text("-");
    case Key::kKeypadStar: return text("*");
    case Key::kKeypadSlash: return text("/");
    case Key::kKeypad5:
      if (shift != ((flags & kNumLockFlag) != 0)) return text("5");
      return std::nullopt;
    default: break;  // the keypad's digit keys and its point
  }
  // Num Lock decides whether a keypad key types its digit; Shift turns that
  // round for the one press.
  if (alt || ctrl) {
    Key grey = keypad_navigation(press.key);
    if (ctrl && grey != Key::kNone) return navigation_text(grey, true, flags);
    return std::nullopt;
  }
  if (shift != ((flags & kNumLockFlag) != 0)) {
    if (press.key == Key::kKeypadPoint) return text(".");
    return text(character('0' + keypad_digit(press.key)));
  }
  return navigation_text(keypad_navigation(press.key), false, flags);
}

void Keyboard::press(const KeyPress& key) {
  if (key.locks & kLocksKnown) {
    if (reported_locks_ & kLocksKnown) {
      const auto changed = static_cast<std::uint8_t>(key.locks ^ reported_locks_);
      if (changed & kCapsLockOn) shift_flags_ ^= kCapsLockFlag;
      if (changed & kNumLockOn) shift_flags_ ^= kNumLockFlag;
    }
    reported_locks_ = key.locks;
    if (key.key == Key::kCapsLock || key.key == Key::kNumLock) return;
  }
  auto entry = translate_key(key, shift_flags_);
  if (entry && queue_.size() < kCapacity) queue_.push_back(std::move(*entry));
}

std::string Keyboard::take() {
  while (!queue_.empty()) {
    QueuedKey entry = std::move(queue_.front());
    queue_.pop_front();
    if (!entry.is_break) return entry.text;
  }
  return {};
}

std::optional<QueuedKey> Keyboard::take_entry() {
  if (queue_.empty()) return std::nullopt;
  QueuedKey entry = std::move(queue_.front());
  queue_.pop_front();
  return entry;
}

}  // namespace kpg
