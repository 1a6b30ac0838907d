/*
 * Checks that browser keydowns give the key texts a PC program would read. A Stroke becomes a
 * BrowserKey, a BrowserKeyboard turns that into key presses, and translate_key turns the presses
 * into text under a shift-state byte. Both the keyboard object and the byte carry lock states from
 * one keydown to the next, so the strokes of a case form one ordered run.
 */
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "host/web/web_keys.h"
#include "tests/support/typed_key_cases.h"

namespace kpg {
namespace {

// A keydown as the browser reports it; `key` empty: the US layout's own.
struct Stroke {
  std::string_view code;
  std::string_view key;
  // Table entries fill these by position, so a lone `true` after three `false` values is Caps
  // Lock, and after four it is Num Lock.
  bool shift = false, ctrl = false, alt = false, caps_lock = false, num_lock = false, repeat = false;
};

// The key texts a run of keydowns gives through a fresh page keyboard,
// starting from the shift-state byte `flags`.
std::string texts_of(const std::vector<Stroke>& strokes, std::uint8_t flags) {
  // One keyboard serves the whole run, because it has to notice when the browser's lock state
  // differs from what it knew.
  BrowserKeyboard keyboard;
  std::string texts;
  for (const Stroke& s : strokes) {
    const BrowserKey event{s.code, s.key, s.shift, s.ctrl, s.alt, s.caps_lock, s.num_lock, s.repeat};
    // One keydown can stand for several presses. Each passes through the same `flags`, so a lock
    // press changes how the presses after it are translated.
    for (const KeyPress& press : keyboard.presses_for(event)) {
      std::optional<QueuedKey> queued = translate_key(press, flags);
      // Ctrl+Break is no ordinary text, so a visible marker stands for it in the expected string.
      if (queued) texts += queued->is_break ? std::string("<break>") : queued->text;
    }
  }
  return texts;
}

// The text of a key without a character is a zero byte and then its scan code: nul('H') is 0, 72,
// the up arrow. The braces build the string from two characters, so the zero byte does not end it.
std::string nul(char scan) { return std::string{'\0', scan}; }

TEST(WebKeysTest, KeyDownsGiveTheKeyTextsOfThePc) {
  struct Case {
    std::string_view name;
    std::uint8_t flags;
    std::vector<Stroke> strokes;
    std::string texts;
  };
  // Expected bytes are in the PC's character set, so "é" is \x82. With Ctrl or Alt a layout's
  // symbol is replaced by the US key at that place: Digit6 typing "-" with Ctrl gives \x1e, as
  // Ctrl+6 does.
  const Case cases[] = {
      {"letter", 0, {{"KeyS", "s"}}, "s"},
      {"shifted letter", 0, {{"KeyS", "S", true}}, "S"},
      {"Caps Lock forced on by the program", kCapsLockFlag, {{"KeyS", "s"}}, "S"},
      {"Shift with Caps Lock forced on", kCapsLockFlag, {{"KeyS", "s", true}}, "s"},
      // The browser's Caps Lock was on before the page saw a key: the
      // first event tells, and the byte follows.
      {"the user's Caps Lock on", 0, {{"KeyS", "S", false, false, false, true}}, "S"},
      {"the user's Caps Lock turned on", 0,
       {{"KeyA", "a"}, {"CapsLock", "CapsLock", false, false, false, true}, {"KeyS", "S", false, false, false, true}},
       "aS"},
      {"Caps Lock held down acts once", 0,
       {{"CapsLock", "CapsLock", false, false, false, true},
        {"CapsLock", "CapsLock", false, false, false, true, false, true},
        {"KeyS", "S", false, false, false, true}},
       "S"},
      {"keypad 8, Num Lock off", 0, {{"Numpad8", "ArrowUp"}}, nul('H')},
      {"keypad 8, the user's Num Lock on", 0, {{"Numpad8", "8", false, false, false, false, true}}, "8"},
      {"Num Lock pressed", 0, {{"NumLock", "NumLock", false, false, false, false, true},
                               {"Numpad2", "2", false, false, false, false, true}}, "2"},
      {"grey arrows and the keys the guide reads", kNumLockFlag,
       {{"ArrowUp", "ArrowUp"}, {"ArrowDown", "ArrowDown"}, {"ArrowLeft", "ArrowLeft"}, {"ArrowRight", "ArrowRight"},
        {"Enter", "Enter"}, {"NumpadEnter", "Enter"}, {"Escape", "Escape"}},
       nul('H') + nul('P') + nul('K') + nul('M') + "\r\r\x1b"},
      {"letters by the user's layout (French: Q types a, the M key is M)", 0,
       {{"KeyQ", "a"}, {"Semicolon", "m"}, {"KeyM", ","}}, "am,"},
      {"a layout's symbols as typed", 0, {{"Digit1", "&"}, {"Digit1", "1", true}, {"Digit2", "é"}}, "&1\x82"},
      {"US symbols", 0, {{"Digit1", "!", true}, {"Semicolon", ":", true}, {"Backquote", "~", true}, {"Slash", "/"}},
       "!:~/"},
      {"the 102nd key types the backslash", 0, {{"IntlBackslash", ""}}, "\\"},
      {"Ctrl with a letter", 0, {{"KeyA", "a", false, true}, {"KeyZ", "z", false, true}}, "\x01\x1a"},
      {"Ctrl with the layout's letter", 0, {{"KeyQ", "a", false, true}}, "\x01"},
      {"Alt with a letter", 0, {{"KeyX", "x", false, false, true}}, nul(45)},
      {"Ctrl or Alt with a layout's symbol goes by place", 0,
       {{"Digit6", "-", false, true}, {"Digit1", "&", false, false, true}}, std::string("\x1e") + nul(120)},
      {"function keys", 0, {{"F1", "F1"}, {"F10", "F10", true}}, nul(59) + nul(93)},
      {"modifiers alone give no text", 0, {{"ShiftLeft", "Shift", true}, {"ControlRight", "Control", false, true}}, ""},
      {"Pause alone gives nothing, Ctrl+Pause is Ctrl+Break", 0, {{"Pause", "Pause"}, {"Pause", "Cancel", false, true}},
       "<break>"},
      {"keys the PC lacked", 0, {{"F13", "F13"}, {"MetaLeft", "Meta"}, {"ContextMenu", "ContextMenu"}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.texts, texts_of(c.strokes, c.flags)) << c.name;
}

// The KeyboardEvent.code of a place on the US board.
std::string browser_code(char place) {
  if (place >= 'a' && place <= 'z') return std::string("Key") + static_cast<char>(place - 'a' + 'A');
  if (place >= '0' && place <= '9') return std::string("Digit") + place;
  switch (place) {
    case ';': return "Semicolon";
    case '[': return "BracketLeft";
    case ' ': return "Space";
    // ADD_FAILURE marks the test as failed but lets it go on, so a new place in the shared cases
    // shows up here by its character.
    default: ADD_FAILURE() << "no code for " << place; return {};
  }
}

TEST(WebKeysTest, WhatKeysTypeAsEveryHostTypesIt) {
  for (const testing::TypedKeyCase& c : testing::typed_key_cases()) {
    // A place 'q' becomes "KeyQ". A case that types nothing is sent with the key "Dead", the name
    // browsers give a dead key, since an empty key would mean the US layout's own character.
    const std::string code = browser_code(c.place);
    // The browser reports AltGr as neither Ctrl nor Alt.
    EXPECT_EQ(c.text, texts_of({{code, c.typed.empty() ? "Dead" : c.typed, c.shift, c.ctrl, c.alt}}, 0)) << c.name;
  }
}

TEST(WebKeysTest, HeldKeysRepeatExceptModifiersAndLocks) {
  struct Case {
    std::string_view code;
    bool repeats;
  };
  const Case cases[] = {{"ArrowDown", true}, {"KeyA", true}, {"ShiftLeft", false}, {"AltRight", false},
                        {"CapsLock", false}, {"ScrollLock", false}};
  // The last `true` is the repeat flag. A held Caps Lock that repeated would switch the lock back
  // and forth, so such keys must give no press at all.
  for (const Case& c : cases)
    EXPECT_EQ(c.repeats, key_press_for({c.code, "", false, false, false, false, false, true}).has_value()) << c.code;
}

}  // namespace
}  // namespace kpg
