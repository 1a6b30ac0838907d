// The Windows console's key events as the PC's presses: by place, the
// grey keys told from the keypad's by the enhanced flag, the layout's
// characters, the repeat count and the lock states.
#include "host/windows/console_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace kpg {
namespace {

constexpr std::uint32_t kEnhanced = kConsoleEnhanced;
constexpr std::uint32_t kShift = kConsoleShift;
constexpr std::uint32_t kCtrl = kConsoleLeftCtrl;
constexpr std::uint32_t kAltGr = kConsoleRightAlt | kConsoleLeftCtrl;

ConsoleKeyEvent down(std::uint16_t virtual_key, std::uint16_t scan, char16_t character, std::uint32_t state = 0) {
  return {true, 1, virtual_key, scan, character, state};
}

std::string names(const std::vector<KeyPress>& presses) {
  std::string out;
  for (const KeyPress& press : presses) out += key_name(press);
  return out;
}

TEST(ConsoleKeysTest, KeysByPlaceLayoutCharactersAndModifiers) {
  struct Case {
    const char* what;
    ConsoleKeyEvent event;
    const char* expected;
  };
  const Case cases[] = {
      {"grey Down", down(0x28, 0x50, 0, kEnhanced), "<down>"},
      {"keypad 2, Num Lock on", down(0x62, 0x50, u'2', kConsoleNumLock), "<kp2>"},
      // The keypad's 2 with Num Lock off is Down with no E0h: the keypad's,
      // which the console turns into Down by its own Num Lock bit.
      {"keypad 2, Num Lock off", down(0x28, 0x50, 0), "<kp2>"},
      {"grey Insert", down(0x2D, 0x52, 0, kEnhanced), "<ins>"},
      {"keypad point", down(0x6E, 0x53, u'.', kConsoleNumLock), "<kp.>"},
      {"keypad Enter", down(0x0D, 0x1C, u'\r', kEnhanced), "<kpenter>"},
      {"Enter", down(0x0D, 0x1C, u'\r'), "<ret>"},
      {"keypad slash", down(0x6F, 0x35, u'/', kEnhanced), "<kp/>"},
      {"slash", down(0xBF, 0x35, u'/'), "/"},
      {"keypad star", down(0x6A, 0x37, u'*'), "<kp*>"},
      {"keypad minus and plus", down(0x6D, 0x4A, u'-'), "<kp->"},
      {"F1", down(0x70, 0x3B, 0), "<f1>"},
      {"F10", down(0x79, 0x44, 0), "<f10>"},
      {"F11", down(0x7A, 0x57, 0), "<f11>"},
      {"F12", down(0x7B, 0x58, 0), "<f12>"},
      {"Esc", down(0x1B, 0x01, 0x1B), "<esc>"},
      {"a", down(0x41, 0x1E, u'a'), "a"},
      {"Shift+A", down(0x41, 0x1E, u'A', kShift), "A"},
      // On a French layout the key at the US Q types A: its letter counts.
      {"French A key", down(0x41, 0x10, u'a'), "a"},
      // The French top row types & unshifted: the character counts.
      {"French 1 key", down(0x31, 0x02, u'&'), "&"},
      {"Ctrl+C", down(0x43, 0x2E, 0x03, kCtrl), "<c-c>"},
      {"Ctrl+Left", down(0x25, 0x4B, 0, kCtrl | kEnhanced), "<c-left>"},
      {"Alt+X", down(0x58, 0x2D, u'x', kConsoleLeftAlt), "<a-x>"},
      // With Ctrl a printing key counts by its place, whatever it types.
      {"Ctrl+1 on a French layout", down(0x31, 0x02, 0, kCtrl), "<c-1>"},
      // AltGr+Q on a German layout types @: the character counts.
      {"AltGr+Q German", down(0x51, 0x10, u'@', kAltGr), "@"},
      {"space", down(0x20, 0x39, u' '), " "},
      {"Ctrl+space", down(0x20, 0x39, u' ', kCtrl), "<c-space>"},
      {"e acute", down(0x32, 0x03, u'\u00e9'), "<glyph130>"},
      {"Ctrl+Break", down(0x03, 0x46, 0, kCtrl | kEnhanced), "<c-break>"},
      {"Shift alone", down(0x10, 0x2A, 0, kShift), "<s-shift>"},
      {"Caps Lock", down(0x14, 0x3A, 0, kConsoleCapsLock), "<capslock>"},
      {"Num Lock", down(0x90, 0x45, 0, kEnhanced), "<numlock>"},
      {"Pause", down(0x13, 0x45, 0), ""},
      {"Print Screen", down(0x2C, 0x37, 0, kEnhanced), ""},
      {"a key going up", {false, 1, 0x41, 0x1E, u'a', 0}, ""},
      {"a character of no place", down(0, 0, u'\u00fc'), "<glyph129>"},
      {"a character the code page lacks", down(0, 0, u'\u4e2d'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, names(console_key_presses(c.event)));
  }
}

TEST(ConsoleKeysTest, RepeatCountGivesAsManyPressesButModifiersActOnce) {
  ConsoleKeyEvent held_down = down(0x28, 0x50, 0, kEnhanced);
  held_down.repeat = 3;
  EXPECT_EQ("<down><down><down>", names(console_key_presses(held_down)));
  ConsoleKeyEvent shift = down(0x10, 0x2A, 0, kShift);
  shift.repeat = 5;
  EXPECT_EQ(1u, console_key_presses(shift).size());
  // A repeat count of 0 (no console sends one, but the field allows it) is
  // still the key once.
  held_down.repeat = 0;
  EXPECT_EQ("<down>", names(console_key_presses(held_down)));
}

TEST(ConsoleKeysTest, EveryPressCarriesTheLockStatesItCameWith) {
  struct Case {
    std::uint32_t state;
    std::uint8_t locks;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {0, kLocksKnown, 0},
      {kConsoleCapsLock, kLocksKnown | kCapsLockOn, 0x40},
      {kConsoleNumLock, kLocksKnown | kNumLockOn, 0x20},
      {kConsoleScrollLock, kLocksKnown, 0x10},
      {kConsoleCapsLock | kConsoleNumLock | kConsoleScrollLock, kLocksKnown | kCapsLockOn | kNumLockOn, 0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const std::vector<KeyPress> presses = console_key_presses(down(0x41, 0x1E, u'a', c.state));
    ASSERT_EQ(1u, presses.size());
    EXPECT_EQ(c.locks, presses[0].locks);
    EXPECT_EQ(c.flags, console_lock_flags(c.state));
  }
}

}  // namespace
}  // namespace kpg
