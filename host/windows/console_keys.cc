#include "host/windows/console_keys.h"

#include <algorithm>
#include <optional>

#include "console/keyboard.h"
#include "graphics/cp437.h"

namespace kpg {
namespace {

// The virtual-key codes that the scan code alone cannot tell.
constexpr std::uint16_t kVkCancel = 0x03;  // Ctrl+Break
constexpr std::uint16_t kVkPause = 0x13;
constexpr std::uint16_t kVkNumLock = 0x90;

KeyPress character(char c) { return {Key::kCharacter, static_cast<std::uint8_t>(c), 0, 0}; }
KeyPress named(Key key) { return {key, 0, 0, 0}; }

// The main block's printing keys by scan code, with the US layout's
// unshifted characters.
constexpr char kMainBlock[0x3A] = {
    0,   0,   '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 0,   0,     // 00-0F
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 0,   0,   'a', 's',  // 10-1F
    'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0,  '\\', 'z', 'x', 'c', 'v', // 20-2F
    'b', 'n', 'm', ',', '.', '/', 0,   0,   0,   ' ',                                // 30-39
};

bool is_letter(char c) { return c >= 'a' && c <= 'z'; }
bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::optional<KeyPress> key_at(std::uint16_t scan, bool enhanced) {
  if (scan < sizeof kMainBlock && kMainBlock[scan] != 0) {
    // 35h with E0h is the keypad's slash; the others have no E0h twin.
    if (scan == 0x35 && enhanced) return named(Key::kKeypadSlash);
    return character(kMainBlock[scan]);
  }
  // The 102-key board's extra key, beside the left Shift.
  if (scan == 0x56) return character('\\');
  if (scan >= 0x3B && scan <= 0x44) return named(function_key(scan - 0x3B + 1));
  if (scan == 0x57) return named(Key::kF11);
  if (scan == 0x58) return named(Key::kF12);
  // The keypad's places, which the grey keys share with E0h.
  struct Shared {
    std::uint16_t scan;
    Key keypad;
    Key grey;
  };
  static constexpr Shared kShared[] = {
      {0x47, Key::kKeypad7, Key::kHome},     {0x48, Key::kKeypad8, Key::kUp},
      {0x49, Key::kKeypad9, Key::kPageUp},   {0x4B, Key::kKeypad4, Key::kLeft},
      {0x4C, Key::kKeypad5, Key::kNone},     {0x4D, Key::kKeypad6, Key::kRight},
      {0x4F, Key::kKeypad1, Key::kEnd},      {0x50, Key::kKeypad2, Key::kDown},
      {0x51, Key::kKeypad3, Key::kPageDown}, {0x52, Key::kKeypad0, Key::kInsert},
      {0x53, Key::kKeypadPoint, Key::kDelete},
  };
  for (const Shared& shared : kShared)
    if (shared.scan == scan) {
      const Key key = enhanced ? shared.grey : shared.keypad;
      if (key == Key::kNone) return std::nullopt;
      return named(key);
    }
  switch (scan) {
    case 0x01: return named(Key::kEscape);
    case 0x0E: return named(Key::kBackspace);
    case 0x0F: return named(Key::kTab);
    case 0x1C: return named(enhanced ? Key::kKeypadEnter : Key::kEnter);
    case 0x1D: return named(Key::kCtrl);
    case 0x2A: case 0x36: return named(Key::kShift);
    case 0x37: if (enhanced) return std::nullopt; return named(Key::kKeypadStar);  // E0h 37h: Print Screen
    case 0x38: return named(Key::kAlt);
    case 0x3A: return named(Key::kCapsLock);
    case 0x45: return named(Key::kNumLock);
    case 0x46: return named(Key::kScrollLock);
    case 0x4A: return named(Key::kKeypadMinus);
    case 0x4E: return named(Key::kKeypadPlus);
    default: return std::nullopt;
  }
}

std::uint8_t modifiers_of(std::uint32_t state) {
  std::uint8_t held = 0;
  if (state & kConsoleShift) held |= kShiftHeld;
  if (state & (kConsoleLeftCtrl | kConsoleRightCtrl)) held |= kCtrlHeld;
  if (state & (kConsoleLeftAlt | kConsoleRightAlt)) held |= kAltHeld;
  return held;
}

// AltGr is the right Alt with the left Ctrl, which Windows reports for it.
bool alt_gr(std::uint32_t state) { return (state & kConsoleRightAlt) && (state & kConsoleLeftCtrl); }

std::optional<KeyPress> press_for(const ConsoleKeyEvent& event) {
  const std::uint32_t state = event.control_state;
  const std::uint8_t held = modifiers_of(state);
  const bool enhanced = (state & kConsoleEnhanced) != 0;
  if (event.virtual_key == kVkCancel) return KeyPress{Key::kBreak, 0, held, 0};
  // Pause shares Num Lock's scan code; alone it gives nothing.
  if (event.virtual_key == kVkPause) return std::nullopt;
  if (event.virtual_key == kVkNumLock) return KeyPress{Key::kNumLock, 0, held, 0};
  std::optional<KeyPress> press = key_at(event.scan_code, enhanced);
  const bool printing = press && press->key == Key::kCharacter;
  const bool letter = printing && is_letter(static_cast<char>(press->code));
  // What the layout types: with AltGr on any printing key, without Ctrl
  // and Alt on one that is no letter's; a character from no known place
  // (a console that makes up the event, an input method) is taken the
  // same way.
  const bool typed = (printing || !press) && event.character >= u' ' && event.character != u' ' &&
                     (alt_gr(state) ? !(letter && is_ascii_letter(event.character))
                                    : !letter && !(held & (kCtrlHeld | kAltHeld)));
  if (typed) {
    const std::optional<std::uint8_t> code = unicode_to_cp437(event.character);
    if (!code) return std::nullopt;
    return key_for_character(*code);
  }
  // A letter key gives the layout's letter, where its key has one.
  if (letter && event.virtual_key >= 'A' && event.virtual_key <= 'Z')
    press = character(static_cast<char>(event.virtual_key - 'A' + 'a'));
  if (press) press->modifiers = held;
  return press;
}

std::uint8_t lock_states(std::uint32_t state) {
  std::uint8_t locks = kLocksKnown;
  if (state & kConsoleCapsLock) locks |= kCapsLockOn;
  if (state & kConsoleNumLock) locks |= kNumLockOn;
  return locks;
}

}  // namespace

std::vector<KeyPress> console_key_presses(const ConsoleKeyEvent& event) {
  std::vector<KeyPress> presses;
  if (!event.down) return presses;
  std::optional<KeyPress> press = press_for(event);
  if (!press) return presses;
  press->locks = lock_states(event.control_state);
  const int count = acts_once(press->key) ? 1 : std::max(event.repeat, 1);
  presses.assign(static_cast<std::size_t>(count), *press);
  return presses;
}

std::uint8_t console_lock_flags(std::uint32_t control_state) {
  std::uint8_t flags = 0;
  if (control_state & kConsoleCapsLock) flags |= kCapsLockFlag;
  if (control_state & kConsoleNumLock) flags |= kNumLockFlag;
  if (control_state & kConsoleScrollLock) flags |= kScrollLockFlag;
  return flags;
}

}  // namespace kpg
