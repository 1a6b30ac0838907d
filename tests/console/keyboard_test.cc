// Key presses turned into key texts through the shift-state byte, and the
// key scripts tests are written in.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/keyboard.h"
#include "host/headless/headless_host.h"

namespace kpg {
namespace {

// Builds the two-byte text of an extended key, a NUL and then the code. The braces matter: with
// parentheses the NUL would be taken as a count of zero and the string would come out empty.
std::string ext(char scan) { return std::string{'\0', scan}; }

TEST(TranslateKey, ThroughTheShiftStateByte) {
  struct Case {
    const char* script;
    // The shift-state byte as it stands before the press.
    std::uint8_t flags;
    std::string text;  // empty: nothing enters the queue
  };
  // The length of the text matters as much as its codes: Ctrl+C is the single byte 3, while Ctrl+2
  // is a NUL followed by 3. On the keypad Shift reverses Num Lock, so with the lock on, 8 gives
  // the digit and Shift+8 gives the arrow 'H'.
  const Case cases[] = {
      {"s", 0, "s"},
      {"S", 0, "S"},
      {"s", kCapsLockFlag, "S"},  // Caps Lock forced on: the key alone gives the capital
      {"S", kCapsLockFlag, "s"},  // and with Shift the small letter
      {"1", kCapsLockFlag, "1"},  // Caps Lock leaves digits alone
      {"!", 0, "!"},
      {"<c-c>", 0, "\x03"},
      {"<a-x>", 0, ext(45)},
      {"<a-1>", 0, ext(120)},
      {"<ret>", 0, "\r"},
      {"<esc>", 0, "\x1b"},
      {"<tab>", 0, "\t"},
      {"<s-tab>", 0, ext(15)},
      {"<backspace>", 0, "\x08"},
      {"<up>", 0, ext('H')},
      {"<down>", 0, ext('P')},
      {"<left>", 0, ext('K')},
      {"<right>", 0, ext('M')},
      {"<c-left>", 0, ext(115)},
      {"<c-right>", 0, ext(116)},
      {"<c-end>", 0, ext(117)},
      {"<f1>", 0, ext(59)},
      {"<f10>", 0, ext(68)},
      {"<s-f1>", 0, ext(84)},
      {"<f11>", 0, ext(static_cast<char>(133))},
      {"<f12>", 0, ext(static_cast<char>(134))},
      {"<kp8>", 0, ext('H')},              // Num Lock off: the keypad's arrows
      {"<kp2>", kCapsLockFlag, ext('P')},  // the list's byte: Num Lock off
      {"<kp8>", kNumLockFlag, "8"},
      {"<s-kp8>", kNumLockFlag, ext('H')},
      {"<kp6>", 0, ext('M')},
      {"<kp4>", 0, ext('K')},
      {"<kpenter>", 0, "\r"},
      {"<c-kp8>", kNumLockFlag, ext(static_cast<char>(141))},  // Ctrl: the grey key's Ctrl code, digit or not
      {"<c-a-kp8>", 0, ext(static_cast<char>(141))},
      {"<a-kp8>", 0, ""},
      {"<c-kp.>", 0, ext(static_cast<char>(147))},
      {"<c-a-up>", 0, ""},  // Alt with a grey key gives nothing
      {"<a-0>", 0, ext(static_cast<char>(129))},
      {"<a-9>", 0, ext(static_cast<char>(128))},
      {"<c-a-f12>", 0, ext(static_cast<char>(140))},
      {"<c-2>", 0, ext(3)},
      {"<c-6>", 0, "\x1e"},
      {"<c-ret>", 0, "\n"},
      {"<c-backspace>", 0, "\x7f"},
      {"<c-[>", 0, "\x1b"},
      {"<a-=>", 0, ext(static_cast<char>(131))},
      {"<shift>", 0, ""},
      {"<capslock>", 0, ""},
      {"<glyph130>", 0, "\x82"},
  };
  for (const Case& c : cases) {
    std::string script = c.script;
    std::optional<std::vector<KeyPress>> keys;
    if (script.starts_with("<glyph")) {
      // This press is made by hand instead of being parsed. Its code 130 is 0x82, the one byte the
      // row expects.
      keys = std::vector<KeyPress>{{Key::kGlyph, 130, 0}};
    } else {
      keys = parse_keys(script);
    }
    // Stops the test unless the script gave exactly one press, since front() on an empty vector is
    // undefined.
    ASSERT_TRUE(keys && keys->size() == 1) << script;
    // A fresh copy for each row, because translate_key changes the byte it is given and one row's
    // locks must not reach the next.
    std::uint8_t flags = c.flags;
    auto entry = translate_key(keys->front(), flags);
    // A press that yields no entry is compared as an empty text. The flags are printed as an int
    // because a std::uint8_t would be streamed as a character.
    EXPECT_EQ(entry ? entry->text : "", c.text) << script << " with flags " << int(c.flags);
  }
}

// One byte is carried through all the calls, so their order counts: Caps Lock goes from off to on
// and back to off before Insert and the held keys are tried.
TEST(TranslateKey, LockKeysToggleAndPressesSetTheHeldBits) {
  std::uint8_t flags = 0;
  translate_key({Key::kCapsLock, 0, 0}, flags);
  EXPECT_EQ(flags & kCapsLockFlag, kCapsLockFlag);
  translate_key({Key::kCapsLock, 0, 0}, flags);
  EXPECT_EQ(flags & kCapsLockFlag, 0);
  translate_key({Key::kInsert, 0, 0}, flags);
  EXPECT_EQ(flags & kInsertFlag, kInsertFlag);
  translate_key({Key::kCharacter, 'a', kShiftHeld | kCtrlHeld}, flags);
  // The mask keeps only the low four bits, so the Insert bit turned on above does not enter the
  // comparison. A held Shift is recorded as the left one.
  EXPECT_EQ(flags & 0x0F, kLeftShiftFlag | kCtrlFlag);
}

// The first known report only sets the state that later ones are compared with. With the bit
// forced on, a first report of "off" still gives S, but "on" followed by "off" is a change and
// gives S, then s.
TEST(KeyboardLocks, AReportedChangeTurnsTheBitAsTheLockKeyWould) {
  // Presses whose lock states the host read; the byte the program wrote
  // stays the truth, and a change in the reported state turns its bit.
  auto s_key = [](std::uint8_t locks) { return KeyPress{Key::kCharacter, 's', 0, locks}; };
  auto keypad2 = [](std::uint8_t locks) { return KeyPress{Key::kKeypad2, 0, 0, locks}; };
  // kLocksKnown by itself means both locks are off, which differs from 0, where the host could not
  // tell.
  const std::uint8_t caps = kLocksKnown | kCapsLockOn;
  const std::uint8_t num = kLocksKnown | kNumLockOn;
  struct Case {
    const char* name;
    std::uint8_t flags;  ///< the byte before the presses
    std::vector<KeyPress> presses;
    std::string texts;    ///< what entered the queue
    std::uint8_t locks;   ///< the byte's lock bits afterwards
  };
  const std::string down = ext(80);
  // A change flips the program's bit and does not copy the user's state: with the bit at 0, Num
  // Lock reported on and then off leaves the bit set, and keypad 2 gives a digit. In the row with
  // the lock key's own press, flipping once for the report and again for the key would give "SS"
  // instead of "Ss".
  const Case cases[] = {
      {"Caps Lock forced on, the user's on: S alone is S", kCapsLockFlag, {s_key(caps), s_key(caps)}, "SS", kCapsLockFlag},
      {"Caps Lock forced on, the user's off: S alone is S", kCapsLockFlag, {s_key(kLocksKnown)}, "S", kCapsLockFlag},
      {"the user turns Caps Lock off", kCapsLockFlag, {s_key(caps), s_key(kLocksKnown)}, "Ss", 0},
      {"and on again", kCapsLockFlag, {s_key(caps), s_key(kLocksKnown), s_key(caps)}, "SsS", kCapsLockFlag},
      {"the lock key's own press is only the change",
       kCapsLockFlag, {s_key(caps), {Key::kCapsLock, 0, 0, kLocksKnown}, s_key(kLocksKnown)}, "Ss", 0},
      {"Num Lock forced off, the user's on: keypad 2 is Down", 0, {keypad2(num), keypad2(num)}, down + down, 0},
      {"the user turns Num Lock off", 0, {keypad2(num), keypad2(kLocksKnown)}, down + "2", kNumLockFlag},
      {"unknown states change nothing", kCapsLockFlag, {s_key(0), s_key(caps), s_key(0)}, "SSS", kCapsLockFlag},
      {"without the states the lock key toggles", 0, {{Key::kCapsLock, 0, 0, 0}, s_key(0)}, "S", kCapsLockFlag},
  };
  for (const Case& c : cases) {
    // A new keyboard for each row, so that no reported lock state is remembered from the row
    // before.
    Keyboard keyboard(c.flags);
    // All presses go in before the first take, so a row must not hold more keys than the queue
    // does.
    for (const KeyPress& press : c.presses) keyboard.press(press);
    std::string texts;
    while (!keyboard.empty()) texts += keyboard.take();
    EXPECT_EQ(c.texts, texts) << c.name;
    // Only the two lock bits are compared, so a row need not account for held keys.
    EXPECT_EQ(c.locks, keyboard.shift_flags() & (kCapsLockFlag | kNumLockFlag)) << c.name;
  }
}

TEST(KeyScripts, ParseAndName) {
  for (const char* script : {"S", "s", "<c-left>", "<down>", "<esc>", "<f12>", "<a-x>", "<kp8>", "<s-tab>", "!", "<lt>", " "}) {
    auto keys = parse_keys(script);
    ASSERT_TRUE(keys && keys->size() == 1) << script;
    // Naming must give back the very text that was parsed, so each script here has to be in the
    // form key_name writes.
    EXPECT_EQ(key_name(keys->front()), script);
  }
  auto keys = parse_keys("S12<ret>");
  ASSERT_TRUE(keys);
  // S, 1, 2 and Enter: a name in angle brackets counts as one key.
  EXPECT_EQ(keys->size(), 4u);
  // An unknown name and a missing closing bracket each make the whole parse fail.
  EXPECT_FALSE(parse_keys("<nokey>"));
  EXPECT_FALSE(parse_keys("<down"));
}

TEST(KeyScripts, NumberedKeysMatchTheirNames) {
  for (int number = 1; number <= 12; ++number) {
    EXPECT_EQ(key_name({function_key(number)}), "<f" + std::to_string(number) + ">");
    EXPECT_EQ(function_key_number(function_key(number)), number);
  }
  for (int digit = 0; digit <= 9; ++digit) {
    EXPECT_EQ(key_name({keypad_digit_key(digit)}), "<kp" + std::to_string(digit) + ">");
    EXPECT_EQ(keypad_digit(keypad_digit_key(digit)), digit);
  }
  // Each lookup answers a key of the other group with a number it cannot otherwise return: 0 for
  // function keys, which start at 1, and -1 for keypad digits, where 0 is a real digit.
  EXPECT_EQ(function_key_number(Key::kKeypad1), 0);
  EXPECT_EQ(keypad_digit(Key::kF1), -1);
}

TEST(KeyQueue, HoldsFifteenKeysAndSkipsBreak) {
  Keyboard keyboard;
  // Five presses more than the queue holds; its size must stop at the capacity.
  for (int i = 0; i < 20; ++i) keyboard.press(key_for_character('a'));
  EXPECT_EQ(keyboard.size(), Keyboard::kCapacity);
  // Without the flush the queue would still be full of a's and the take below could not return
  // "b".
  keyboard.flush();
  keyboard.press({Key::kBreak, 0, 0});
  keyboard.press(key_for_character('b'));
  EXPECT_EQ(keyboard.take(), "b");
  // Taking from an empty queue gives an empty text, which also shows that Break left nothing
  // behind.
  EXPECT_EQ(keyboard.take(), "");
}

TEST(ConsoleKeyboard, KeysWaitInTheQueueUntilTakenOrFlushed) {
  HeadlessHost host;
  host.type_at(Micros(0), "ab");
  Console console(host);
  EXPECT_EQ(console.poll_key(), "a");
  // The b typed together with the a is still waiting here, and the flush drops it.
  console.flush_keyboard();
  EXPECT_EQ(console.poll_key(), "");
  host.type("c");
  EXPECT_EQ(console.wait_key(), "c");
}

TEST(ConsoleKeyboard, TheByteAppliesToKeysPressedAfterItWasWritten) {
  HeadlessHost host;
  host.type_at(Micros(0), "s");
  // Due 10 us into the host's time, so it is still to come when the byte is written.
  host.type_at(Micros(10), "s");
  Console console(host);
  EXPECT_EQ(console.poll_key(), "s");  // typed before the byte changed
  console.set_shift_flags(kCapsLockFlag);
  // Moves the host's time past those 10 us, so the second s is pressed under the new byte and
  // comes out as a capital.
  console.sleep_seconds(1);
  EXPECT_EQ(console.poll_key(), "S");
}

}  // namespace
}  // namespace kpg
