#include "host/windows/window_keys.h"

#include <string>

#include "base/utf8.h"
#include "host/pixels/typed_key.h"
#include "host/windows/console_keys.h"

namespace kpg {
namespace {

// The virtual-key codes the rules need by name.
constexpr int kVkShift = 0x10, kVkMenu = 0x12, kVkCapital = 0x14, kVkNumLock = 0x90, kVkScroll = 0x91;
constexpr int kVkLControl = 0xA2, kVkRControl = 0xA3, kVkLMenu = 0xA4, kVkRMenu = 0xA5;
constexpr std::uint32_t kVkReturn = 0x0D, kVkF4 = 0x73;
// An input method's key, and a character sent by a program as a key.
constexpr std::uint32_t kVkProcessKey = 0xE5, kVkPacket = 0xE7;

constexpr std::uint32_t kExtendedBit = 1u << 24, kAltBit = 1u << 29, kRepeatBit = 1u << 30;

std::uint8_t lock_states(std::uint32_t state) {
  std::uint8_t locks = kLocksKnown;
  if (state & kConsoleCapsLock) locks |= kCapsLockOn;
  if (state & kConsoleNumLock) locks |= kNumLockOn;
  return locks;
}

bool alt_gr(std::uint32_t state) { return (state & kConsoleRightAlt) && (state & kConsoleLeftCtrl); }

std::uint8_t held_of(std::uint32_t state) {
  std::uint8_t held = 0;
  if (state & kConsoleShift) held |= kShiftHeld;
  if (state & (kConsoleLeftCtrl | kConsoleRightCtrl)) held |= kCtrlHeld;
  if (state & (kConsoleLeftAlt | kConsoleRightAlt)) held |= kAltHeld;
  return held;
}

}  // namespace

std::uint32_t window_control_state(const std::function<short(int)>& key_state) {
  auto down = [&](int key) { return (key_state(key) & 0x8000) != 0; };
  auto on = [&](int key) { return (key_state(key) & 1) != 0; };
  std::uint32_t state = 0;
  if (down(kVkShift)) state |= kConsoleShift;
  if (down(kVkLControl)) state |= kConsoleLeftCtrl;
  if (down(kVkRControl)) state |= kConsoleRightCtrl;
  if (down(kVkLMenu)) state |= kConsoleLeftAlt;
  if (down(kVkRMenu)) state |= kConsoleRightAlt;
  // A system that cannot tell left from right reports only the pair.
  if (!(state & (kConsoleLeftAlt | kConsoleRightAlt)) && down(kVkMenu)) state |= kConsoleLeftAlt;
  if (on(kVkCapital)) state |= kConsoleCapsLock;
  if (on(kVkNumLock)) state |= kConsoleNumLock;
  if (on(kVkScroll)) state |= kConsoleScrollLock;
  return state;
}

bool is_full_screen_toggle(const WindowKeyMessage& message) {
  return message.kind == WindowKeyMessage::kDown && message.wparam == kVkReturn && (message.lparam & kAltBit) &&
         !(message.lparam & kRepeatBit);
}

bool is_close_request(const WindowKeyMessage& message) {
  return message.kind == WindowKeyMessage::kDown && message.wparam == kVkF4 && (message.lparam & kAltBit);
}

std::vector<KeyPress> WindowKeys::take(const WindowKeyMessage& message, std::uint32_t control_state) {
  std::vector<KeyPress> presses;
  switch (message.kind) {
    case WindowKeyMessage::kUp: return presses;
    case WindowKeyMessage::kDeadCharacter:
      // The dead key's own press is nothing; the next key brings what it makes.
      after_ = After::kNothing;
      place_.reset();
      return presses;
    case WindowKeyMessage::kDown: {
      high_surrogate_ = 0;
      place_.reset();
      after_ = After::kNothing;
      if (message.wparam == kVkProcessKey || message.wparam == kVkPacket) {
        after_ = After::kAnyCharacter;
        return presses;
      }
      const auto virtual_key = static_cast<std::uint16_t>(message.wparam);
      const auto scan = static_cast<std::uint16_t>((message.lparam >> 16) & 0xFF);
      const std::uint32_t state = control_state | (message.lparam & kExtendedBit ? kConsoleEnhanced : 0u);
      // The place alone: no character, which comes by itself where it counts.
      std::vector<KeyPress> place = console_key_presses({true, 1, virtual_key, scan, 0, state});
      if (place.empty()) return presses;
      KeyPress press = place.front();
      if ((message.lparam & kRepeatBit) && acts_once(press.key)) return presses;
      if (press.key == Key::kCharacter) {
        const bool waits = alt_gr(state) || (press.code != ' ' && !(held_of(state) & (kCtrlHeld | kAltHeld)));
        if (waits) {
          // The key's place without Shift: typed_key takes it for a key of
          // the main block, whose character it then looks at.
          place_ = KeyPress{Key::kCharacter, press.code, 0, 0};
          // AltGr is neither Ctrl nor Alt.
          held_ = static_cast<std::uint8_t>(alt_gr(state) ? held_of(state) & kShiftHeld : held_of(state));
          after_ = After::kCharacter;
          return presses;
        }
      }
      presses.push_back(press);
      return presses;
    }
    case WindowKeyMessage::kCharacter: {
      if (after_ == After::kNothing) return presses;
      const auto unit = static_cast<char16_t>(message.wparam);
      if (unit >= 0xD800 && unit < 0xDC00) {
        high_surrogate_ = unit;
        return presses;
      }
      char32_t character = unit;
      if (unit >= 0xDC00 && unit < 0xE000) {
        if (!high_surrogate_) return presses;
        character = 0x10000 + ((char32_t{high_surrogate_} - 0xD800) << 10) + (unit - 0xDC00);
      }
      high_surrogate_ = 0;
      // Control characters (Ctrl with a key, Enter's return) are the key's, given already.
      if (character < 0x20 || character == 0x7F) return presses;
      std::string text;
      append_utf8(text, character);
      const std::optional<KeyPress> place = after_ == After::kCharacter ? place_ : std::nullopt;
      const std::uint8_t held = after_ == After::kCharacter ? held_ : 0;
      // One key, one character: a second from the same key-down (a layout's
      // ligature) is the key's again, and a key types one.
      if (after_ == After::kCharacter) after_ = After::kNothing;
      std::optional<KeyPress> press = typed_key(place, text, held);
      if (!press) return presses;
      press->locks = lock_states(control_state);
      presses.push_back(*press);
      return presses;
    }
  }
  return presses;
}

}  // namespace kpg
