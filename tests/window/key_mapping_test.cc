/*
 * Checks how SDL key events become the key texts a PC program would read. The window gets a key in
 * two steps, a key-down that goes through key_press_for and then a text event that goes through
 * text_presses, and the helpers here replay both in that order. Small layout tables stand in for
 * the desktop's keyboard layout. The resulting presses go through translate_key with one
 * shift-state byte, which carries Caps Lock and Num Lock from key to key.
 */
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "base/utf8.h"
#include "host/window/key_mapping.h"
#include "tests/support/typed_key_cases.h"

namespace kpg {
namespace {

// The modifiers are those held during the stroke. Locks are not given here but come from the
// shift-state byte, so {SDL_SCANCODE_CAPSLOCK} followed by {SDL_SCANCODE_S} gives "S" with no
// modifier bits set.
struct Stroke {
  SDL_Scancode scancode;
  std::uint16_t mod = KMOD_NONE;
};

/// What a desktop layout makes of a key: its key code and the text it
/// types alone, with Shift and with AltGr (empty: none). Only the keys the
/// cases press.
struct LayoutKey {
  SDL_Scancode scancode;
  // SDL key codes of printing keys are Unicode code points, so the French é key has 0xE9 here
  // while its text is the two UTF-8 bytes of the same character.
  SDL_Keycode sym;
  // The texts are borrowed pointers, so what they point to must live as long as the layout: string
  // literals, or static arrays as in kUs.
  const char* text;
  const char* shifted;
  const char* alt_gr = "";
};
using Layout = std::vector<LayoutKey>;

const Layout kUs = [] {
  Layout keys;
  for (int i = 0; i < 26; ++i) {
    // These arrays are static because the layout keeps pointers into them after the lambda has
    // returned. Static storage also starts as zeros, so the second byte of each entry already ends
    // its string.
    static char letters[26][2], capitals[26][2];
    letters[i][0] = static_cast<char>('a' + i);
    capitals[i][0] = static_cast<char>('A' + i);
    // SDL numbers the letter scan codes in alphabetical order, so i = 18 gives SDL_SCANCODE_S with
    // "s" and "S".
    keys.push_back({static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), 'a' + i, letters[i], capitals[i]});
  }
  // Keys that type nothing, such as arrows, are left out on purpose of the lookup in texts_of: a
  // key not found gets no text event. Keypad keys are absent too, so their characters must come
  // from the key-down.
  const Layout others = {
      {SDL_SCANCODE_1, '1', "1", "!"},          {SDL_SCANCODE_0, '0', "0", ")"},
      {SDL_SCANCODE_SEMICOLON, ';', ";", ":"},  {SDL_SCANCODE_APOSTROPHE, '\'', "'", "\""},
      {SDL_SCANCODE_GRAVE, '`', "`", "~"},      {SDL_SCANCODE_SLASH, '/', "/", "?"},
      {SDL_SCANCODE_NONUSBACKSLASH, '\\', "\\", "|"}, {SDL_SCANCODE_NONUSHASH, '\\', "\\", "|"},
      {SDL_SCANCODE_SPACE, ' ', " ", " "},
  };
  keys.insert(keys.end(), others.begin(), others.end());
  return keys;
}();

// AZERTY: A and Q, Z and W swapped, M right of L, the digits shifted.
const Layout kFrench = {
    {SDL_SCANCODE_Q, 'a', "a", "A"},          {SDL_SCANCODE_A, 'q', "q", "Q"},
    {SDL_SCANCODE_W, 'z', "z", "Z"},          {SDL_SCANCODE_Z, 'w', "w", "W"},
    {SDL_SCANCODE_SEMICOLON, 'm', "m", "M"},  {SDL_SCANCODE_M, ',', ",", "?"},
    {SDL_SCANCODE_1, '&', "&", "1"},          {SDL_SCANCODE_2, 0xE9, "\u00e9", "2", "~"},
    {SDL_SCANCODE_0, 0xE0, "\u00e0", "0", "@"},
};

// QWERTZ: Y and Z swapped, the umlauts and the sharp s on their own keys.
const Layout kGerman = {
    {SDL_SCANCODE_Y, 'z', "z", "Z"},
    {SDL_SCANCODE_Z, 'y', "y", "Y"},
    {SDL_SCANCODE_Q, 'q', "q", "Q", "@"},
    {SDL_SCANCODE_SEMICOLON, 0xF6, "\u00f6", "\u00d6"},
    {SDL_SCANCODE_LEFTBRACKET, 0xFC, "\u00fc", "\u00dc"},
    {SDL_SCANCODE_MINUS, 0xDF, "\u00df", "?"},
    {SDL_SCANCODE_7, '7', "7", "/", "{"},
};

// The key texts a run of key-downs gives on `layout`, from a shift-state
// byte, as the window gets them: the key-down, then (for a key that types
// one and with neither Ctrl nor Alt) the text event.
std::string texts_of(const Layout& layout, const std::vector<Stroke>& strokes, std::uint8_t& flags) {
  // `flags` is the caller's own byte and changes when a lock key is translated, so a caller that
  // runs several cases passes a fresh copy for each.
  std::string texts;
  auto add = [&](const KeyPress& press) {
    std::optional<QueuedKey> queued = translate_key(press, flags);
    if (queued) texts += queued->is_break ? std::string("<break>") : queued->text;
  };
  for (const Stroke& stroke : strokes) {
    SDL_Keysym keysym{};
    keysym.scancode = stroke.scancode;
    keysym.mod = stroke.mod;
    const LayoutKey* key = nullptr;
    for (const LayoutKey& k : layout)
      if (k.scancode == stroke.scancode) key = &k;
    // The scan code says where the key is and the key code what the layout makes of it. An
    // unlisted key keeps its place but has no key code.
    keysym.sym = key ? key->sym : SDLK_UNKNOWN;
    // The key-down and the text event both feed the same result, so a printing key must give its
    // character through just one of them; otherwise the "letter" case would read "ss".
    if (std::optional<KeyPress> press = key_press_for(keysym)) add(*press);
    // With Ctrl or Alt there is no text event, so the key-down alone has to give the text: Ctrl
    // with A is \x01. KMOD_MODE, which stands for AltGr, is in neither mask and goes on to the
    // text event.
    if (!key || (stroke.mod & (KMOD_CTRL | KMOD_ALT)) != 0) continue;
    // AltGr is looked at before Shift, so a stroke with both takes the AltGr text. A key without
    // one has an empty string there, never a null pointer.
    const char* typed = (stroke.mod & KMOD_MODE) ? key->alt_gr : (stroke.mod & KMOD_SHIFT) ? key->shifted : key->text;
    for (const KeyPress& press : text_presses(typed, stroke.mod)) add(press);
  }
  return texts;
}

// Builds the zero byte and scan code that stand for a key without a character, so nul(59) is F1. A
// string literal would end at the zero byte.
std::string nul(char scan) { return std::string{'\0', scan}; }

TEST(KeyMappingTest, KeyDownsGiveTheKeyTextsOfThePc) {
  struct Case {
    std::string_view name;
    std::uint8_t flags;
    std::vector<Stroke> strokes;
    std::string texts;
  };
  // Letters follow the shift-state byte even where the layout's text disagrees: with kCapsLockFlag
  // set, S types "s" but gives "S", and Shift+S types "S" but gives "s". Two presses of Caps Lock
  // switch the byte on and off again, so the S after them is small.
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
      {"digits and symbols of the US layout", 0,
       {{SDL_SCANCODE_1, KMOD_LSHIFT}, {SDL_SCANCODE_0}, {SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT},
        {SDL_SCANCODE_APOSTROPHE}, {SDL_SCANCODE_GRAVE, KMOD_RSHIFT}, {SDL_SCANCODE_SLASH}},
       "!0:'~/"},
      {"the 102nd key types the backslash", 0, {{SDL_SCANCODE_NONUSBACKSLASH}, {SDL_SCANCODE_NONUSHASH, KMOD_LSHIFT}},
       "\\|"},
      {"Ctrl with a letter", 0, {{SDL_SCANCODE_A, KMOD_LCTRL}, {SDL_SCANCODE_Z, KMOD_RCTRL}}, "\x01\x1a"},
      {"Alt with a letter", 0, {{SDL_SCANCODE_X, KMOD_LALT}}, nul(45)},
      {"function keys", 0, {{SDL_SCANCODE_F1}, {SDL_SCANCODE_F10, KMOD_LSHIFT}, {SDL_SCANCODE_F12}},
       nul(59) + nul(93) + nul(static_cast<char>(134))},
      {"modifiers alone give no text", 0, {{SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}, {SDL_SCANCODE_RCTRL, KMOD_RCTRL},
                                           {SDL_SCANCODE_LALT, KMOD_LALT}}, ""},
      {"Pause alone gives nothing, Ctrl+Pause is Ctrl+Break", 0,
       {{SDL_SCANCODE_PAUSE}, {SDL_SCANCODE_PAUSE, KMOD_LCTRL}}, "<break>"},
      {"keys the PC lacked", 0, {{SDL_SCANCODE_F13}, {SDL_SCANCODE_APPLICATION}, {SDL_SCANCODE_LGUI}}, ""},
  };
  for (const Case& c : cases) {
    // translate_key may change the byte, and the cases are constant, so each run works on a copy.
    std::uint8_t flags = c.flags;
    EXPECT_EQ(c.texts, texts_of(kUs, c.strokes, flags)) << c.name;
  }
}

// A French or German keyboard's printing keys give what their labels say,
// as that layout's driver on a PC did; the keys that print nothing stay
// where they are.
TEST(KeyMappingTest, PrintingKeysGiveTheCharactersOfTheLayout) {
  struct Case {
    std::string_view name;
    // A reference is enough, because the layouts are constants of this namespace and outlive the
    // table.
    const Layout& layout;
    std::uint8_t flags;
    std::vector<Stroke> strokes;
    std::string texts;
  };
  // The expected texts are in the PC's character set: é is \x82, à \x85, ö \x94, ü \x81, ß \xE1
  // and Ö \x99. The French string is split before "120" because a hex escape takes in every hex
  // digit that follows. Ctrl and Alt go by the label, not the place: the key at Q labelled A gives
  // \x01, and with Alt the scan code 30 of A rather than 16 of Q.
  const Case cases[] = {
      {"French letters A Z M", kFrench, 0, {{SDL_SCANCODE_Q}, {SDL_SCANCODE_W}, {SDL_SCANCODE_SEMICOLON}}, "azm"},
      {"French letters with Caps Lock forced on", kFrench, kCapsLockFlag,
       {{SDL_SCANCODE_Q}, {SDL_SCANCODE_SEMICOLON}, {SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT}}, "AMm"},
      {"French key right of N types a comma", kFrench, 0, {{SDL_SCANCODE_M}, {SDL_SCANCODE_M, KMOD_LSHIFT}}, ",?"},
      {"French top row, alone and shifted", kFrench, 0,
       {{SDL_SCANCODE_1}, {SDL_SCANCODE_2}, {SDL_SCANCODE_0}, {SDL_SCANCODE_1, KMOD_LSHIFT},
        {SDL_SCANCODE_2, KMOD_RSHIFT}, {SDL_SCANCODE_0, KMOD_LSHIFT}},
       "&\x82\x85" "120"},
      {"French AltGr", kFrench, 0, {{SDL_SCANCODE_0, KMOD_MODE}}, "@"},
      {"French Ctrl and Alt with the key labelled A", kFrench, 0,
       {{SDL_SCANCODE_Q, KMOD_LCTRL}, {SDL_SCANCODE_Q, KMOD_LALT}}, std::string("\x01") + nul(30)},
      {"French arrows and Enter by place", kFrench, 0,
       {{SDL_SCANCODE_DOWN}, {SDL_SCANCODE_RETURN}, {SDL_SCANCODE_KP_8}}, nul('P') + "\r" + nul('H')},
      {"German Z and Y", kGerman, 0, {{SDL_SCANCODE_Y}, {SDL_SCANCODE_Z, KMOD_LSHIFT}}, "zY"},
      {"German umlauts and sharp s", kGerman, 0,
       {{SDL_SCANCODE_SEMICOLON}, {SDL_SCANCODE_LEFTBRACKET}, {SDL_SCANCODE_MINUS}, {SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT}},
       "\x94\x81\xE1\x99"},
      {"German shifted symbols", kGerman, 0, {{SDL_SCANCODE_7, KMOD_LSHIFT}, {SDL_SCANCODE_MINUS, KMOD_RSHIFT}}, "/?"},
      {"German AltGr with a letter and a digit", kGerman, 0,
       {{SDL_SCANCODE_Q, KMOD_MODE}, {SDL_SCANCODE_7, KMOD_MODE}}, "@{"},
  };
  for (const Case& c : cases) {
    std::uint8_t flags = c.flags;
    EXPECT_EQ(c.texts, texts_of(c.layout, c.strokes, flags)) << c.name;
  }
}

// The scan code of a place on the US board.
SDL_Scancode scancode_at(char place) {
  if (place >= 'a' && place <= 'z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (place - 'a'));
  // SDL puts the digits in the order 1 to 9 and then 0, so 0 cannot be reached by counting from
  // '1' and has its own case below.
  if (place >= '1' && place <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (place - '1'));
  switch (place) {
    case '0': return SDL_SCANCODE_0;
    case ';': return SDL_SCANCODE_SEMICOLON;
    case '[': return SDL_SCANCODE_LEFTBRACKET;
    case ' ': return SDL_SCANCODE_SPACE;
    // The failure is recorded without ending the test, and the unknown scan code lets the
    // remaining cases run.
    default: ADD_FAILURE() << "no scan code for " << place; return SDL_SCANCODE_UNKNOWN;
  }
}

TEST(KeyMappingTest, WhatKeysTypeAsEveryHostTypesIt) {
  for (const testing::TypedKeyCase& c : testing::typed_key_cases()) {
    SDL_Keysym keysym{};
    keysym.scancode = scancode_at(c.place);
    // AltGr is passed as KMOD_MODE alone, without an Alt bit, so that it is not taken for Alt with
    // a letter.
    keysym.mod = static_cast<std::uint16_t>((c.shift ? KMOD_LSHIFT : 0) | (c.ctrl ? KMOD_LCTRL : 0) |
                                            (c.alt ? KMOD_LALT : 0) | (c.alt_gr ? KMOD_MODE : 0));
    // The key code: a letter key's small letter, the base letter under
    // AltGr, else the character the key types; none for a dead key here.
    const Utf8Step step = decode_utf8(c.typed);
    // Zero stands for no character, either because the case types nothing or because its text does
    // not start with a character that can be decoded. It falls through to the last branch below
    // and gives key code 0.
    const char32_t typed = c.typed.empty() || step.kind != Utf8Step::kCharacter ? 0 : step.character;
    const bool place_is_letter = c.place >= 'a' && c.place <= 'z';
    // The order matters. A typed "Q" gives the key code 'q', since SDL names letter keys by their
    // small letter. If AltGr on the place 'q' types "@", the third branch keeps 'q', where the
    // last one would wrongly take '@' for the key's own code.
    if (typed >= U'A' && typed <= U'Z') keysym.sym = static_cast<SDL_Keycode>(typed - U'A' + U'a');
    else if (typed >= U'a' && typed <= U'z') keysym.sym = static_cast<SDL_Keycode>(typed);
    else if (c.alt_gr && place_is_letter) keysym.sym = c.place;
    else keysym.sym = static_cast<SDL_Keycode>(typed);

    // The locks start off and stay local to the case, so the cases do not affect each other.
    std::uint8_t flags = 0;
    std::string texts;
    auto add = [&](const KeyPress& press) {
      if (std::optional<QueuedKey> queued = translate_key(press, flags)) texts += queued->text;
    };
    // Unlike texts_of, this also sends the text event when Ctrl or Alt is held. text_presses gets
    // the modifiers with the text, so that a key already answered by its key-down need not be
    // given twice.
    if (std::optional<KeyPress> press = key_press_for(keysym)) add(*press);
    // SDL's text event follows whenever the layout typed something.
    if (!c.typed.empty())
      for (const KeyPress& press : text_presses(c.typed, keysym.mod)) add(press);
    // The expected text comes from the shared table that the browser's test also uses, so a key
    // must give the same result on both hosts.
    EXPECT_EQ(c.text, texts) << c.name;
  }
}

TEST(KeyMappingTest, ModifiersAlonePressTheirKeys) {
  // They give no text, but a pause ends at them, so they must be pressed.
  struct Case {
    SDL_Scancode scancode;
    std::uint16_t mod;
    Key key;
  };
  // The right Alt key comes with KMOD_MODE here, as on a layout where it is AltGr, and must still
  // count as the Alt key.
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
    // This has to be an ASSERT: the next line reads through `press`, which must not be empty
    // there.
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
  // Either Enter key with either Alt switches the window. Enter alone, Ctrl+Enter and Alt with
  // another key must not, or the guide would lose keys meant for it.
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
  // The bytes are widened to int so that a failure prints them as numbers rather than characters;
  // std::hex affects just the modifiers in the message.
  for (const Case& c : cases) EXPECT_EQ(int{c.flags}, int{lock_flags_for(c.mod)}) << std::hex << c.mod;
}

}  // namespace
}  // namespace kpg
