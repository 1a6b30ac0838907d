#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "host/window/key_mapping.h"

namespace kpg {
namespace {

struct Stroke {
  SDL_Scancode scancode;
  std::uint16_t mod = KMOD_NONE;
  /// What the desktop's layout makes of the key; the place must win.
  SDL_Keycode sym = SDLK_UNKNOWN;
};

// The key texts a run of key-downs gives, from a shift-state byte.
std::string texts_of(const std::vector<Stroke>& strokes, std::uint8_t& flags) {
  std::string texts;
  for (const Stroke& stroke : strokes) {
    SDL_Keysym keysym{};
    keysym.scancode = stroke.scancode;
    keysym.sym = stroke.sym;
    keysym.mod = stroke.mod;
    std::optional<KeyPress> press = key_press_for(keysym);
    if (!press) continue;
    std::optional<QueuedKey> queued = translate_key(*press, flags);
    if (!queued) continue;
    texts += queued->is_break ? std::string("<break>") : queued->text;
  }
  return texts;
}

std::string nul(char scan) { return std::string{'\0', scan}; }

TEST(KeyMappingTest, KeyDownsGiveTheKeyTextsOfThePc) {
  struct Case {
    std::string_view name;
    std::uint8_t flags;
    std::vector<Stroke> strokes;
    std::string texts;
  };
  const Case cases[] = {
      {"letter", 0, {{SDL_SCANCODE_S}}, "s"},
      {"shifted letter", 0, {{SDL_SCANCODE_S, KMOD_LSHIFT}}, "S"},
      {"letter with Caps Lock forced on", kCapsLockFlag, {{SDL_SCANCODE_S}}, "S"},
      {"Shift with Caps Lock forced on", kCapsLockFlag, {{SDL_SCANCODE_S, KMOD_RSHIFT}}, "s"},
      {"Caps Lock pressed", 0, {{SDL_SCANCODE_CAPSLOCK}, {SDL_SCANCODE_S}}, "S"},
      {"Caps Lock pressed twice", 0, {{SDL_SCANCODE_CAPSLOCK}, {SDL_SCANCODE_CAPSLOCK}, {SDL_SCANCODE_S}}, "s"},
      {"Caps Lock pressed while on", kCapsLockFlag, {{SDL_SCANCODE_CAPSLOCK}, {SDL_SCANCODE_S}}, "s"},
      {"keypad 8, Num Lock off", 0, {{SDL_SCANCODE_KP_8}}, nul('H')},
      {"keypad 8, Num Lock on", kNumLockFlag, {{SDL_SCANCODE_KP_8}}, "8"},
      {"keypad 8, Num Lock on, Shift", kNumLockFlag, {{SDL_SCANCODE_KP_8, KMOD_LSHIFT}}, nul('H')},
      {"keypad 2 4 6, Num Lock off", 0, {{SDL_SCANCODE_KP_2}, {SDL_SCANCODE_KP_4}, {SDL_SCANCODE_KP_6}},
       nul('P') + nul('K') + nul('M')},
      {"Num Lock pressed", 0, {{SDL_SCANCODE_NUMLOCKCLEAR}, {SDL_SCANCODE_KP_2}}, "2"},
      {"Num Lock pressed while on", kNumLockFlag, {{SDL_SCANCODE_NUMLOCKCLEAR}, {SDL_SCANCODE_KP_2}}, nul('P')},
      {"grey arrows whatever Num Lock says", kNumLockFlag,
       {{SDL_SCANCODE_UP}, {SDL_SCANCODE_DOWN}, {SDL_SCANCODE_LEFT}, {SDL_SCANCODE_RIGHT}},
       nul('H') + nul('P') + nul('K') + nul('M')},
      {"the keys the guide reads", 0, {{SDL_SCANCODE_RETURN}, {SDL_SCANCODE_KP_ENTER}, {SDL_SCANCODE_ESCAPE}},
       "\r\r\x1b"},
      {"keypad digits and symbols", kNumLockFlag,
       {{SDL_SCANCODE_KP_0}, {SDL_SCANCODE_KP_PERIOD}, {SDL_SCANCODE_KP_PLUS}, {SDL_SCANCODE_KP_MINUS},
        {SDL_SCANCODE_KP_MULTIPLY}, {SDL_SCANCODE_KP_DIVIDE}},
       "0.+-*/"},
      {"by place, not by the desktop's layout", 0, {{SDL_SCANCODE_Q, KMOD_NONE, SDLK_a}, {SDL_SCANCODE_Z, 0, SDLK_y}},
       "qz"},
      {"digits and symbols of the US layout", 0,
       {{SDL_SCANCODE_1, KMOD_LSHIFT}, {SDL_SCANCODE_0}, {SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT},
        {SDL_SCANCODE_APOSTROPHE}, {SDL_SCANCODE_GRAVE, KMOD_RSHIFT}, {SDL_SCANCODE_SLASH}},
       "!0:'~/"},
      {"the 102nd key types the backslash", 0, {{SDL_SCANCODE_NONUSBACKSLASH}, {SDL_SCANCODE_NONUSHASH, KMOD_LSHIFT}},
       "\\|"},
      {"Ctrl with a letter", 0, {{SDL_SCANCODE_A, KMOD_LCTRL}, {SDL_SCANCODE_Z, KMOD_RCTRL}}, "\x01\x1a"},
      {"Alt with a letter", 0, {{SDL_SCANCODE_X, KMOD_LALT}}, nul(45)},
      {"Right Alt as a layout's mode switch", 0, {{SDL_SCANCODE_X, KMOD_MODE}}, nul(45)},
      {"function keys", 0, {{SDL_SCANCODE_F1}, {SDL_SCANCODE_F10, KMOD_LSHIFT}, {SDL_SCANCODE_F12}},
       nul(59) + nul(93) + nul(static_cast<char>(134))},
      {"modifiers alone give no text", 0, {{SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}, {SDL_SCANCODE_RCTRL, KMOD_RCTRL},
                                           {SDL_SCANCODE_LALT, KMOD_LALT}}, ""},
      {"Pause alone gives nothing, Ctrl+Pause is Ctrl+Break", 0,
       {{SDL_SCANCODE_PAUSE}, {SDL_SCANCODE_PAUSE, KMOD_LCTRL}}, "<break>"},
      {"keys the PC lacked", 0, {{SDL_SCANCODE_F13}, {SDL_SCANCODE_APPLICATION}, {SDL_SCANCODE_LGUI}}, ""},
  };
  for (const Case& c : cases) {
    std::uint8_t flags = c.flags;
    EXPECT_EQ(c.texts, texts_of(c.strokes, flags)) << c.name;
  }
}

TEST(KeyMappingTest, ModifiersAlonePressTheirKeys) {
  // They give no text, but a pause ends at them, so they must be pressed.
  struct Case {
    SDL_Scancode scancode;
    std::uint16_t mod;
    Key key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, Key::kShift}, {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, Key::kShift},
      {SDL_SCANCODE_LCTRL, KMOD_LCTRL, Key::kCtrl},    {SDL_SCANCODE_RCTRL, KMOD_RCTRL, Key::kCtrl},
      {SDL_SCANCODE_LALT, KMOD_LALT, Key::kAlt},       {SDL_SCANCODE_RALT, KMOD_MODE, Key::kAlt},
  };
  for (const Case& c : cases) {
    SDL_Keysym keysym{};
    keysym.scancode = c.scancode;
    keysym.mod = c.mod;
    std::optional<KeyPress> press = key_press_for(keysym);
    ASSERT_TRUE(press) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(c.key, press->key) << SDL_GetScancodeName(c.scancode);
  }
}

TEST(KeyMappingTest, AltEnterIsTheWindowsOwn) {
  struct Case {
    SDL_Scancode scancode;
    std::uint16_t mod;
    bool toggles;
  };
  const Case cases[] = {
      {SDL_SCANCODE_RETURN, KMOD_LALT, true}, {SDL_SCANCODE_KP_ENTER, KMOD_RALT, true},
      {SDL_SCANCODE_RETURN, KMOD_NONE, false}, {SDL_SCANCODE_RETURN, KMOD_LCTRL, false},
      {SDL_SCANCODE_X, KMOD_LALT, false},
  };
  for (const Case& c : cases) {
    SDL_Keysym keysym{};
    keysym.scancode = c.scancode;
    keysym.mod = c.mod;
    EXPECT_EQ(c.toggles, is_full_screen_toggle(keysym)) << SDL_GetScancodeName(c.scancode) << " " << c.mod;
  }
}

TEST(KeyMappingTest, LockStatesAtStart) {
  struct Case {
    std::uint16_t mod;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {KMOD_NONE, 0},
      {KMOD_CAPS, kCapsLockFlag},
      {KMOD_NUM, kNumLockFlag},
      {KMOD_SCROLL, kScrollLockFlag},
      {KMOD_CAPS | KMOD_NUM | KMOD_LSHIFT, kCapsLockFlag | kNumLockFlag},  // held keys are not locks
  };
  for (const Case& c : cases) EXPECT_EQ(int{c.flags}, int{lock_flags_for(c.mod)}) << std::hex << c.mod;
}

}  // namespace
}  // namespace kpg
