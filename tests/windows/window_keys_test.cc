// The window's keyboard messages as the PC's presses: by place, the grey
// keys told from the keypad's by the extended bit, the layout's characters
// from the WM_CHAR that follows a key-down, dead keys, repeats, Ctrl, Alt
// and AltGr, and the lock states from the keyboard's.
#include "host/windows/window_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "host/windows/console_keys.h"

namespace kpg {
namespace {

using Message = WindowKeyMessage;

constexpr std::uint32_t kShift = kConsoleShift;
constexpr std::uint32_t kCtrl = kConsoleLeftCtrl;
constexpr std::uint32_t kAlt = kConsoleLeftAlt;
constexpr std::uint32_t kAltGr = kConsoleRightAlt | kConsoleLeftCtrl;

Message down(std::uint32_t virtual_key, std::uint16_t scan, bool repeat = false, bool alt = false) {
  return {Message::kDown, virtual_key, key_lparam(scan, repeat, alt)};
}
Message up(std::uint32_t virtual_key, std::uint16_t scan) {
  return {Message::kUp, virtual_key, key_lparam(scan) | 3u << 30};
}
Message typed(char16_t unit) { return {Message::kCharacter, unit, 0}; }
Message dead(char16_t unit) { return {Message::kDeadCharacter, unit, 0}; }

struct Step {
  Message message;
  std::uint32_t state = 0;
};

TEST(WindowKeysTest, MessagesByPlaceAndTheLayoutsCharacters) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* expected;
  };
  const Case cases[] = {
      {"grey Down", {{down(0x28, 0xE050)}}, "<down>"},
      // With Num Lock off the keypad's 2 is VK_DOWN without the extended
      // bit: the keypad's key, which the console turns by its Num Lock.
      {"keypad 2, Num Lock off", {{down(0x28, 0x50)}}, "<kp2>"},
      {"keypad 2, Num Lock on", {{down(0x62, 0x50), kConsoleNumLock}, {typed(u'2'), kConsoleNumLock}}, "<kp2>"},
      {"grey Home", {{down(0x24, 0xE047)}}, "<home>"},
      {"keypad Enter and its return", {{down(0x0D, 0xE01C)}, {typed(u'\r')}}, "<kpenter>"},
      {"Enter and its return", {{down(0x0D, 0x1C)}, {typed(u'\r')}}, "<ret>"},
      {"keypad slash", {{down(0x6F, 0xE035)}, {typed(u'/')}}, "<kp/>"},
      {"F1 and F12", {{down(0x70, 0x3B)}, {down(0x7B, 0x58)}}, "<f1><f12>"},
      {"Esc", {{down(0x1B, 0x01)}, {typed(0x1B)}}, "<esc>"},
      {"Backspace", {{down(0x08, 0x0E)}, {typed(0x08)}}, "<backspace>"},
      {"a letter, once for its key and its character", {{down('A', 0x1E)}, {typed(u'a')}}, "a"},
      {"Shift+A", {{down('A', 0x1E), kShift}, {typed(u'A'), kShift}}, "A"},
      // Caps Lock's capital goes to the console as the letter, which the
      // console's own Caps Lock rule makes a capital.
      {"A with Caps Lock", {{down('A', 0x1E), kConsoleCapsLock}, {typed(u'A'), kConsoleCapsLock}}, "a"},
      // The French key at the US Q types a: the layout's letter counts.
      {"French A key", {{down('A', 0x10)}, {typed(u'a')}}, "a"},
      {"French 1 key types &", {{down('1', 0x02)}, {typed(u'&')}}, "&"},
      {"French 1 key with Shift types 1", {{down('1', 0x02), kShift}, {typed(u'1'), kShift}}, "1"},
      {"Ctrl+1 on a French board, by place", {{down('1', 0x02), kCtrl}}, "<c-1>"},
      {"Ctrl+C and its control character", {{down('C', 0x2E), kCtrl}, {typed(0x03), kCtrl}}, "<c-c>"},
      // Ctrl with a letter goes by the layout's letter: the French A key.
      {"Ctrl+A on a French board", {{down('A', 0x10), kCtrl}}, "<c-a>"},
      {"Alt+X and its system character", {{down('X', 0x2D, false, true), kAlt}, {typed(u'x'), kAlt}}, "<a-x>"},
      {"Ctrl+Left", {{down(0x25, 0xE04B), kCtrl}}, "<c-left>"},
      {"AltGr+Q on a German board types @", {{down('Q', 0x10), kAltGr}, {typed(u'@'), kAltGr}}, "@"},
      {"AltGr with a key that types nothing", {{down('X', 0x2D), kAltGr}, {down('A', 0x1E)}, {typed(u'a')}}, "a"},
      {"space", {{down(0x20, 0x39)}, {typed(u' ')}}, " "},
      {"Ctrl+space", {{down(0x20, 0x39), kCtrl}}, "<c-space>"},
      {"e acute of a French board", {{down('2', 0x03)}, {typed(u'\u00e9')}}, "<glyph130>"},
      // The circumflex, then e: the dead key types nothing, the e the
      // character both make.
      {"dead circumflex then e", {{down(0xDD, 0x1A)}, {dead(u'^')}, {down('E', 0x12)}, {typed(u'\u00ea')}},
       "<glyph136>"},
      {"a character the code page lacks", {{down('2', 0x03)}, {typed(u'\u4e2d')}}, ""},
      {"a key the layout types nothing with", {{down(0xBA, 0x27)}, {down(0x20, 0x39)}}, " "},
      // An input method's characters come after its own key, of no place.
      {"an input method's character", {{down(0xE5, 0x1E)}, {typed(u'\u00fc')}, {typed(u'\u00e4')}},
       "<glyph129><glyph132>"},
      {"a character beyond the first plane", {{down(0xE7, 0)}, {typed(0xD83D)}, {typed(0xDE00)}}, ""},
      {"characters of no key-down", {{typed(u'x')}}, ""},
      {"a letter held down repeats", {{down('A', 0x1E)}, {typed(u'a')}, {down('A', 0x1E, true)}, {typed(u'a')}},
       "aa"},
      {"Shift held down acts once", {{down(0x10, 0x2A), kShift}, {down(0x10, 0x2A, true), kShift}}, "<s-shift>"},
      {"Down held down repeats", {{down(0x28, 0xE050)}, {down(0x28, 0xE050, true)}}, "<down><down>"},
      {"Ctrl+Break", {{down(0x03, 0xE046), kCtrl}}, "<c-break>"},
      {"Pause", {{down(0x13, 0x45)}}, ""},
      {"keys going up", {{up('A', 0x1E)}, {up(0x28, 0xE050)}}, ""},
      {"Caps Lock", {{down(0x14, 0x3A), kConsoleCapsLock}}, "<capslock>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowKeys keys;
    std::string got;
    for (const Step& step : c.steps)
      for (const KeyPress& press : keys.take(step.message, step.state)) got += key_name(press);
    EXPECT_EQ(c.expected, got);
  }
}

TEST(WindowKeysTest, EveryPressCarriesTheLockStatesOfItsMessage) {
  WindowKeys keys;
  const std::uint32_t locks = kConsoleCapsLock | kConsoleNumLock;
  std::vector<KeyPress> presses = keys.take(down(0x28, 0x50), locks);
  ASSERT_EQ(1u, presses.size());
  EXPECT_EQ(kLocksKnown | kCapsLockOn | kNumLockOn, presses[0].locks);
  ASSERT_TRUE(keys.take(down('1', 0x02), kConsoleCapsLock).empty());
  presses = keys.take(typed(u'&'), kConsoleCapsLock);
  ASSERT_EQ(1u, presses.size());
  EXPECT_EQ(kLocksKnown | kCapsLockOn, presses[0].locks);
}

TEST(WindowKeysTest, AltEnterIsFullScreenAndAltF4AClose) {
  EXPECT_TRUE(is_full_screen_toggle(down(0x0D, 0x1C, false, true)));
  EXPECT_TRUE(is_full_screen_toggle(down(0x0D, 0xE01C, false, true)));
  EXPECT_FALSE(is_full_screen_toggle(down(0x0D, 0x1C, true, true))) << "a held Alt+Enter toggles once";
  EXPECT_FALSE(is_full_screen_toggle(down(0x0D, 0x1C)));
  EXPECT_FALSE(is_full_screen_toggle(up(0x0D, 0x1C)));
  EXPECT_TRUE(is_close_request(down(0x73, 0x3E, false, true)));
  EXPECT_FALSE(is_close_request(down(0x73, 0x3E)));
  EXPECT_FALSE(is_close_request(down(0x72, 0x3D, false, true)));
}

TEST(WindowKeysTest, ControlStateFromTheKeyboardsKeys) {
  struct Case {
    const char* what;
    std::map<int, short> keys;  // virtual key: GetKeyState's answer
    std::uint32_t expected;
  };
  const short held = static_cast<short>(0x8000), on = 1;
  const Case cases[] = {
      {"nothing", {}, 0},
      {"Shift", {{0x10, held}}, kConsoleShift},
      {"left Ctrl", {{0xA2, held}}, kConsoleLeftCtrl},
      {"AltGr", {{0xA2, held}, {0xA5, held}}, kConsoleLeftCtrl | kConsoleRightAlt},
      {"Alt told only as the pair", {{0x12, held}}, kConsoleLeftAlt},
      {"the locks on, not held", {{0x14, on}, {0x90, on}, {0x91, on}},
       kConsoleCapsLock | kConsoleNumLock | kConsoleScrollLock},
      {"Caps Lock held but off", {{0x14, held}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t got = window_control_state([&](int key) {
      const auto found = c.keys.find(key);
      return found == c.keys.end() ? short{0} : found->second;
    });
    EXPECT_EQ(c.expected, got);
  }
  EXPECT_EQ(kCapsLockFlag | kNumLockFlag, console_lock_flags(window_control_state([](int key) {
              return static_cast<short>(key == 0x14 || key == 0x90 ? 1 : 0);
            })));
}

}  // namespace
}  // namespace kpg
