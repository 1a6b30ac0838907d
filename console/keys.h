// Key presses as values.
//
// A host reports what the user pressed as a KeyPress: which key, with
// Shift, Ctrl and Alt held or not. Turning a press into the key text the
// program reads (one character, or NUL and a scan code) is the keyboard's
// job (console/keyboard.h), because it depends on the shift-state byte.
//
// Presses have names so that scripts read as text: "S12<ret>" is Shift+S,
// 1, 2 and Enter; "<down>", "<c-left>", "<s-tab>", "<a-x>", "<f1>",
// "<kp8>", "<esc>", "<shift>" (Shift pressed alone).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kpg {

enum class Key : std::uint8_t {
  kNone,
  /// A key of the main block that types a character: `code` is the
  /// character it gives unshifted on a US layout ('a'..'z', '0'..'9',
  /// '-', '=', '[', ']', ';', '\'', '`', '\\', ',', '.', '/', ' ').
  kCharacter,
  /// A character the host could not trace to a key of the US layout
  /// (a letter with an accent, say): `code` is its code-page-437 code,
  /// given as it is, whatever the shift state.
  kGlyph,
  kEnter, kEscape, kTab, kBackspace,
  kUp, kDown, kLeft, kRight,
  kInsert, kDelete, kHome, kEnd, kPageUp, kPageDown,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  /// Keypad keys, told apart from the grey keys where the host can.
  kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4,
  kKeypad5, kKeypad6, kKeypad7, kKeypad8, kKeypad9,
  kKeypadPoint, kKeypadEnter, kKeypadPlus, kKeypadMinus, kKeypadStar, kKeypadSlash,
  /// Pressed alone: they give no key text but end a pause.
  kShift, kCtrl, kAlt,
  kCapsLock, kNumLock, kScrollLock,
  /// Ctrl+Break.
  kBreak,
};

/// The function keys and the keypad's digit keys in order: the one place
/// a number becomes one of them or back, so nothing counts on the order of
/// the enum.
inline constexpr std::array<Key, 12> kFunctionKeys{
    Key::kF1, Key::kF2, Key::kF3, Key::kF4, Key::kF5, Key::kF6,
    Key::kF7, Key::kF8, Key::kF9, Key::kF10, Key::kF11, Key::kF12,
};
inline constexpr std::array<Key, 10> kKeypadDigits{
    Key::kKeypad0, Key::kKeypad1, Key::kKeypad2, Key::kKeypad3, Key::kKeypad4,
    Key::kKeypad5, Key::kKeypad6, Key::kKeypad7, Key::kKeypad8, Key::kKeypad9,
};
/// F`number`, number 1..12.
constexpr Key function_key(int number) { return kFunctionKeys[static_cast<std::size_t>(number - 1)]; }
/// The keypad's key of `digit` 0..9.
constexpr Key keypad_digit_key(int digit) { return kKeypadDigits[static_cast<std::size_t>(digit)]; }
/// 1..12 for F1..F12; 0 for any other key.
constexpr int function_key_number(Key key) {
  for (std::size_t i = 0; i < kFunctionKeys.size(); ++i)
    if (kFunctionKeys[i] == key) return static_cast<int>(i) + 1;
  return 0;
}
/// 0..9 for the keypad's digit keys; -1 for any other key.
constexpr int keypad_digit(Key key) {
  for (std::size_t i = 0; i < kKeypadDigits.size(); ++i)
    if (kKeypadDigits[i] == key) return static_cast<int>(i);
  return -1;
}

/// Shift, Ctrl, Alt and the lock keys: alone they give no key text, and
/// held down they act once, however long they are held.
constexpr bool acts_once(Key key) {
  return key == Key::kShift || key == Key::kCtrl || key == Key::kAlt || key == Key::kCapsLock ||
         key == Key::kNumLock || key == Key::kScrollLock;
}

enum Modifier : std::uint8_t { kShiftHeld = 1, kCtrlHeld = 2, kAltHeld = 4 };

/// The lock states a host read with a press, where its device reports them
/// with every key (kLocksKnown set); else 0.
enum LockState : std::uint8_t { kCapsLockOn = 1, kNumLockOn = 2, kLocksKnown = 0x80 };

struct KeyPress {
  Key key = Key::kNone;
  std::uint8_t code = 0;       ///< for kCharacter and kGlyph
  std::uint8_t modifiers = 0;  ///< Modifier bits held with the key
  std::uint8_t locks = 0;      ///< LockState bits read with the press

  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

/// Parses a key script: plain characters stand for their keys (a capital
/// letter or a shifted symbol is that key with Shift held), <...> names a
/// key with optional "s-", "c-", "a-" prefixes. std::nullopt on a bad name.
std::optional<std::vector<KeyPress>> parse_keys(std::string_view script);
/// One key press as a script ("S", "<c-left>").
std::string key_name(const KeyPress& key);
/// The press that types `c` on a US layout (Shift held for capitals and
/// shifted symbols); kGlyph for codes outside it.
KeyPress key_for_character(std::uint8_t c);

}  // namespace kpg
