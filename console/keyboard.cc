/*
 * Turns key presses into the texts the program reads and holds them in a bounded first-in,
 * first-out queue. Keyboard::press first reconciles the host's lock report, then hands the press
 * to translate_key, which updates the shift-state byte and picks a helper by kind of key. Each
 * helper returns a queue entry, or nullopt when that combination types nothing. The shift-state
 * byte is shared by reference down this path, since Caps Lock and Num Lock change what later keys
 * yield. At the other end take gives out plain texts, while take_entry also hands over break
 * entries.
 */
#include "console/keyboard.h"

#include <string_view>

namespace kpg {
namespace {

// Builds a string of exactly one byte; code 0 would give a string of length 1, not an empty one.
std::string character(int code) { return std::string(1, static_cast<char>(code)); }
// Works only within a block of consecutive scan codes, so callers switch to another first code
// where a block ends.
ScanCode scan_after(ScanCode first, int steps) { return static_cast<ScanCode>(first + steps); }

// Scan codes of the letter keys, 'a' to 'z'.
constexpr unsigned char kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Indexed by the digit's value, so it starts with the character for Shift+0; Shift+2 takes index
// 2, '@'.
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
// Runs parallel to kShiftedPunctuation: the same index gives the same key, so both must keep one
// order and length. ';' is at index 4, where the other has ':'.
constexpr std::string_view kPunctuation = "-=[];'`\\,./";
constexpr std::string_view kShiftedPunctuation = "_+{}:\"~|<>?";

// The navigation keys, their scan codes plain and with Ctrl, and the keypad
// key that stands for each while it does not type a digit.
struct Navigation {
  Key key;
  ScanCode plain;
  ScanCode ctrl;
  Key keypad;
};
// Keypad 5 has no row, as it stands for no navigation key; translate_key deals with it itself.
constexpr Navigation kNavigation[] = {
    {Key::kHome, kHomeScan, kCtrlHomeScan, Key::kKeypad7},
    {Key::kUp, kUpScan, kCtrlUpScan, Key::kKeypad8},
    {Key::kPageUp, kPageUpScan, kCtrlPageUpScan, Key::kKeypad9},
    {Key::kLeft, kLeftScan, kCtrlLeftScan, Key::kKeypad4},
    {Key::kRight, kRightScan, kCtrlRightScan, Key::kKeypad6},
    {Key::kEnd, kEndScan, kCtrlEndScan, Key::kKeypad1},
    {Key::kDown, kDownScan, kCtrlDownScan, Key::kKeypad2},
    {Key::kPageDown, kPageDownScan, kCtrlPageDownScan, Key::kKeypad3},
    {Key::kInsert, kInsertScan, kCtrlInsertScan, Key::kKeypad0},
    {Key::kDelete, kDeleteScan, kCtrlDeleteScan, Key::kKeypadPoint},
};

// Finds the same row from either the grey key or its keypad twin; null for a key in neither
// column.
const Navigation* navigation_of(Key key) {
  for (const Navigation& row : kNavigation)
    if (row.key == key || row.keypad == key) return &row;
  return nullptr;
}

std::optional<QueuedKey> text(std::string s) { return QueuedKey{std::move(s), false}; }

// A grey navigation key, or a keypad key standing for one.
std::optional<QueuedKey> navigation_text(Key key, bool ctrl, std::uint8_t& flags) {
  const Navigation* row = navigation_of(key);
  if (!row) return std::nullopt;
  // Tests the row's key rather than the pressed one, so keypad 0 standing for Insert toggles the
  // state too. With Ctrl the state stays as it is.
  if (row->key == Key::kInsert && !ctrl) flags ^= kInsertFlag;
  return text(key_text(ctrl ? row->ctrl : row->plain));
}

// The index is 0-based, F1 being 0. When several modifiers are held, Alt wins over Ctrl and Ctrl
// over Shift.
std::optional<QueuedKey> function_key_text(int index, bool shift, bool ctrl, bool alt) {
  // F1..F10 have one block of codes per modifier; F11 and F12 came later.
  if (index < 10) return text(key_text(scan_after(alt ? kAltF1Scan : ctrl ? kCtrlF1Scan : shift ? kShiftF1Scan : kF1Scan, index)));
  // F11 and F12 count from their own first code: F12 has index 11, one step after F11.
  return text(key_text(
      scan_after(alt ? kAltF11Scan : ctrl ? kCtrlF11Scan : shift ? kShiftF11Scan : kF11Scan, index - 10)));
}

// Needs a code in 'a'..'z', since it indexes the scan table directly. Alt+c gives scan code 46
// whatever Shift and Caps Lock say; Ctrl+c gives character 3.
std::optional<QueuedKey> letter_text(std::uint8_t code, bool shift, bool ctrl, bool alt, std::uint8_t flags) {
  if (alt) return text(key_text(static_cast<ScanCode>(kLetterScan[code - 'a'])));
  if (ctrl) return text(character(code - 'a' + 1));
  // Shift and Caps Lock cancel out: with both on, the letter is small.
  bool capital = shift != ((flags & kCapsLockFlag) != 0);
  return text(character(capital ? code - 'a' + 'A' : code));
}

std::optional<QueuedKey> digit_text(std::uint8_t code, bool shift, bool ctrl, bool alt) {
  const int digit = code - '0';
  // Alt+0 needs its own code because the run starts at 1: Alt+3 is two steps after Alt+1.
  if (alt) return text(key_text(digit == 0 ? kAlt0Scan : scan_after(kAlt1Scan, digit - 1)));
  // Of the digits only 2 and 6 yield anything with Ctrl; the rest queue nothing.
  if (ctrl) {
    if (code == '2') return text(key_text(kCtrl2Scan));
    if (code == '6') return text(key_text(kCtrl6Code));
    return std::nullopt;
  }
  return text(character(shift ? kShiftedDigits[static_cast<std::size_t>(digit)] : code));
}

std::optional<QueuedKey> punctuation_text(std::uint8_t code, bool shift, bool ctrl, bool alt) {
  // The position is kept to look up the shifted partner below; a character outside the table types
  // nothing.
  auto at = kPunctuation.find(static_cast<char>(code));
  if (at == std::string_view::npos) return std::nullopt;
  if (alt) {
    if (code == '-') return text(key_text(kAltMinusScan));
    if (code == '=') return text(key_text(kAltEqualsScan));
    return std::nullopt;
  }
  if (ctrl) {
    switch (code) {
      case '[': return text(key_text(kEscapeCode));
      case '\\': return text(key_text(kCtrlBackslashCode));
      case ']': return text(key_text(kCtrlRightBracketCode));
      case '-': return text(key_text(kCtrlMinusCode));
      default: return std::nullopt;
    }
  }
  return text(character(shift ? kShiftedPunctuation[at] : code));
}

// Expects the key's unshifted character: a capital letter matches no branch and yields nothing.
// Space gives the same text under every modifier.
std::optional<QueuedKey> character_text(std::uint8_t code, bool shift, bool ctrl, bool alt, std::uint8_t flags) {
  if (code >= 'a' && code <= 'z') return letter_text(code, shift, ctrl, alt, flags);
  if (code >= '0' && code <= '9') return digit_text(code, shift, ctrl, alt);
  if (code == ' ') return text(" ");
  return punctuation_text(code, shift, ctrl, alt);
}

// A keypad digit key or its point. Num Lock decides whether it types its
// digit; Shift turns that round for the one press.
std::optional<QueuedKey> keypad_text(Key key, bool shift, bool ctrl, bool alt, std::uint8_t& flags) {
  // Ctrl is tested before Num Lock, so Ctrl with a keypad key navigates and never types a digit.
  if (ctrl) return navigation_text(key, true, flags);
  if (alt) return std::nullopt;
  // True when exactly one of Shift and Num Lock is on. With Num Lock on, keypad 7 types "7" and
  // Shift+keypad 7 acts as Home.
  if (shift != ((flags & kNumLockFlag) != 0)) {
    if (key == Key::kKeypadPoint) return text(".");
    return text(character('0' + keypad_digit(key)));
  }
  return navigation_text(key, false, flags);
}

// The held-key bits follow every press; a release is never reported, so
// they hold what the last press said.
void note_held_keys(std::uint8_t modifiers, Key key, std::uint8_t& flags) {
  const bool shift = modifiers & kShiftHeld;
  const bool ctrl = modifiers & kCtrlHeld;
  const bool alt = modifiers & kAltHeld;
  // The high four bits, Insert and the locks, are toggled states and must survive; the low four
  // are rebuilt on each call. The key itself counts as well as the modifiers, so pressing Shift
  // alone sets its bit. Either Shift key shows as the left one.
  flags = static_cast<std::uint8_t>((flags & 0xF0) | (shift || key == Key::kShift ? kLeftShiftFlag : 0) |
                                    (ctrl || key == Key::kCtrl ? kCtrlFlag : 0) |
                                    (alt || key == Key::kAlt ? kAltFlag : 0));
}

}  // namespace

std::optional<QueuedKey> translate_key(const KeyPress& press, std::uint8_t& flags) {
  const bool shift = press.modifiers & kShiftHeld;
  const bool ctrl = press.modifiers & kCtrlHeld;
  const bool alt = press.modifiers & kAltHeld;
  // Comes before the switch so that presses that type nothing still update the held-key bits.
  note_held_keys(press.modifiers, press.key, flags);
  switch (press.key) {
    case Key::kNone:
    case Key::kShift: case Key::kCtrl: case Key::kAlt: return std::nullopt;
    case Key::kCapsLock: flags ^= kCapsLockFlag; return std::nullopt;
    case Key::kNumLock: flags ^= kNumLockFlag; return std::nullopt;
    case Key::kScrollLock: flags ^= kScrollLockFlag; return std::nullopt;
    // A break carries no text; the mark alone tells it from a key, which is why take can skip it.
    case Key::kBreak: return QueuedKey{"", true};
    case Key::kGlyph:
      if (press.code == 0) return std::nullopt;
      // The code is already the finished character, so Shift, Ctrl, Alt and Caps Lock are not
      // applied to it.
      return text(character(press.code));
    case Key::kCharacter: return character_text(press.code, shift, ctrl, alt, flags);
    case Key::kEnter:
    case Key::kKeypadEnter:
      if (alt) return std::nullopt;
      return text(key_text(ctrl ? kCtrlEnterCode : kEnterCode));
    case Key::kEscape: return text(key_text(kEscapeCode));
    case Key::kTab:
      if (ctrl || alt) return std::nullopt;
      return text(shift ? key_text(kShiftTabScan) : key_text(kTabCode));
    case Key::kBackspace:
      if (alt) return std::nullopt;
      return text(key_text(ctrl ? kCtrlBackspaceCode : kBackspaceCode));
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
      // Follows the same Shift and Num Lock rule as the other keypad digits, but there is no
      // navigation key to fall back on.
      if (shift != ((flags & kNumLockFlag) != 0)) return text("5");
      return std::nullopt;
    case Key::kKeypad0: case Key::kKeypad1: case Key::kKeypad2: case Key::kKeypad3: case Key::kKeypad4:
    case Key::kKeypad6: case Key::kKeypad7: case Key::kKeypad8: case Key::kKeypad9: case Key::kKeypadPoint:
      return keypad_text(press.key, shift, ctrl, alt, flags);
  }
  return std::nullopt;
}

void Keyboard::press(const KeyPress& key) {
  if (key.locks & kLocksKnown) {
    // The first report is only recorded, having nothing to compare with. Later ones toggle just
    // the flags whose lock changed, so a flag that differs from the host's lock keeps differing
    // until that lock changes.
    if (reported_locks_ & kLocksKnown) {
      const auto changed = static_cast<std::uint8_t>(key.locks ^ reported_locks_);
      if (changed & kCapsLockOn) shift_flags_ ^= kCapsLockFlag;
      if (changed & kNumLockOn) shift_flags_ ^= kNumLockFlag;
    }
    reported_locks_ = key.locks;
    // The lock change was taken from the report above; letting translate_key see the key as well
    // would toggle the flag a second time.
    if (key.key == Key::kCapsLock || key.key == Key::kNumLock) return;
  }
  auto entry = translate_key(key, shift_flags_);
  // When the queue is full the new key is dropped and older ones stay, but its effect on the shift
  // flags has already happened.
  if (entry && queue_.size() < kCapacity) queue_.push_back(std::move(*entry));
}

// Discards break entries on the way to the first ordinary key; an empty string means that none was
// left.
std::string Keyboard::take() {
  while (!queue_.empty()) {
    QueuedKey entry = std::move(queue_.front());
    queue_.pop_front();
    if (!entry.is_break) return entry.text;
  }
  return {};
}

// Keeps break entries, so a caller can act on them; nullopt means an empty queue, which differs
// from a break's empty text.
std::optional<QueuedKey> Keyboard::take_entry() {
  if (queue_.empty()) return std::nullopt;
  QueuedKey entry = std::move(queue_.front());
  queue_.pop_front();
  return entry;
}

}  // namespace kpg
