// The bytes terminals send for keys, decoded into key presses.
#include "host/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kpg {
namespace {

std::string names(const std::vector<KeyPress>& keys) {
  std::string out;
  for (const KeyPress& key : keys) out += key_name(key);
  return out;
}

/// A script as key_name spells it, so that "<a-X>" and "<s-a-x>" compare
/// equal; "<glyphN>" stands for code-page glyph N, which scripts lack.
std::string script(std::string_view keys) {
  std::string out;
  while (!keys.empty()) {
    auto glyph = keys.find("<glyph");
    auto parsed = parse_keys(keys.substr(0, glyph));
    EXPECT_TRUE(parsed) << "bad script " << keys;
    if (parsed) out += names(*parsed);
    if (glyph == std::string_view::npos) break;
    auto close = keys.find('>', glyph);
    int code = std::stoi(std::string(keys.substr(glyph + 6, close - glyph - 6)));
    out += key_name({Key::kGlyph, static_cast<std::uint8_t>(code), 0});
    keys.remove_prefix(close + 1);
  }
  return out;
}

struct Case {
  std::string bytes;
  std::string_view keys;
};

void expect_decodes(const std::vector<Case>& cases, bool utf8 = true) {
  for (const Case& c : cases) {
    DecodedInput decoded = decode_input(c.bytes, true, utf8);
    EXPECT_EQ(script(c.keys), names(decoded.keys)) << "bytes: " << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(c.bytes.size(), decoded.used) << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(DecodeInput, CharactersAndControlBytes) {
  expect_decodes({
      {"a", "a"},
      {"A", "A"},  // a capital is the key with Shift
      {"7", "7"},
      {"&", "&"},
      {" ", " "},
      {"~", "~"},
      {"<", "<lt>"},
      {"\r", "<ret>"},
      {"\n", "<ret>"},
      {"\t", "<tab>"},
      {"\x7f", "<backspace>"},
      {"\b", "<backspace>"},
      {"\x03", "<c-c>"},  // Ctrl+C is a key like any other
      {"\x01", "<c-a>"},
      {"\x1a", "<c-z>"},
      {"\x11", "<c-q>"},  // no flow control
      {"\x1b", "<esc>"},
      {"Hi!\r", "Hi!<ret>"},
  });
}

TEST(DecodeInput, CursorAndEditingKeys) {
  expect_decodes({
      {"\x1b[A", "<up>"},       {"\x1b[B", "<down>"},     {"\x1b[C", "<right>"},
      {"\x1b[D", "<left>"},     {"\x1bOA", "<up>"},       {"\x1bOB", "<down>"},
      {"\x1bOC", "<right>"},    {"\x1bOD", "<left>"},     {"\x1b[2~", "<ins>"},
      {"\x1b[3~", "<del>"},     {"\x1b[1~", "<home>"},    {"\x1b[4~", "<end>"},
      {"\x1b[5~", "<pageup>"},  {"\x1b[6~", "<pagedown>"}, {"\x1b[H", "<home>"},
      {"\x1b[F", "<end>"},      {"\x1bOH", "<home>"},     {"\x1bOF", "<end>"},
      {"\x1b[7~", "<home>"},    {"\x1b[8~", "<end>"},     {"\x1b[Z", "<s-tab>"},
  });
}

TEST(DecodeInput, ModifiersOnGreyKeys) {
  expect_decodes({
      {"\x1b[1;5D", "<c-left>"},
      {"\x1b[1;5C", "<c-right>"},
      {"\x1b[1;5F", "<c-end>"},
      {"\x1b[4;5~", "<c-end>"},
      {"\x1b[1;2A", "<s-up>"},
      {"\x1b[1;3B", "<a-down>"},
      {"\x1b[1;6H", "<c-s-home>"},
      {"\x1b[1;9D", "<a-left>"},  // Meta counts as Alt
      {"\x1b[3;5~", "<c-del>"},
      {"\x1b[a", "<s-up>"},  // rxvt
      {"\x1bOd", "<c-left>"},
      {"\x1b[2$", "<s-ins>"},
      {"\x1b[5^", "<c-pageup>"},
  });
}

TEST(DecodeInput, FunctionKeysInEveryDialect) {
  expect_decodes({
      {"\x1bOP", "<f1>"},        {"\x1bOQ", "<f2>"},        {"\x1bOR", "<f3>"},
      {"\x1bOS", "<f4>"},        {"\x1b[11~", "<f1>"},      {"\x1b[12~", "<f2>"},
      {"\x1b[13~", "<f3>"},      {"\x1b[14~", "<f4>"},      {"\x1b[15~", "<f5>"},
      {"\x1b[17~", "<f6>"},      {"\x1b[18~", "<f7>"},      {"\x1b[19~", "<f8>"},
      {"\x1b[20~", "<f9>"},      {"\x1b[21~", "<f10>"},     {"\x1b[23~", "<f11>"},
      {"\x1b[24~", "<f12>"},     {"\x1b[[A", "<f1>"},       {"\x1b[[B", "<f2>"},
      {"\x1b[[C", "<f3>"},       {"\x1b[[D", "<f4>"},       {"\x1b[[E", "<f5>"},
      {"\x1b[1;2P", "<s-f1>"},   {"\x1b[15;5~", "<c-f5>"},  {"\x1bO5S", "<c-f4>"},
  });
}

TEST(DecodeInput, AltWithACharacter) {
  expect_decodes({
      {"\x1bx", "<a-x>"},
      {"\x1bX", "<a-X>"},
      {"\x1b" "1", "<a-1>"},
      {"\x1b\x01", "<c-a-a>"},
      {"\x1b\x7f", "<a-backspace>"},
      {"\x1b\r", "<a-ret>"},
      {"\x1b\x1b", "<esc><esc>"},
  });
}

TEST(DecodeInput, KeypadInApplicationMode) {
  expect_decodes({
      {"\x1bOp", "<kp0>"}, {"\x1bOq", "<kp1>"}, {"\x1bOr", "<kp2>"}, {"\x1bOs", "<kp3>"},
      {"\x1bOt", "<kp4>"}, {"\x1bOu", "<kp5>"}, {"\x1bOv", "<kp6>"}, {"\x1bOw", "<kp7>"},
      {"\x1bOx", "<kp8>"}, {"\x1bOy", "<kp9>"}, {"\x1bOn", "<kp.>"}, {"\x1bOM", "<kpenter>"},
      {"\x1bOk", "<kp+>"}, {"\x1bOm", "<kp->"}, {"\x1bOj", "<kp*>"}, {"\x1bOo", "<kp/>"},
      {"\x1b[E", "<kp5>"}, {"\x1bOE", "<kp5>"},
  });
}

TEST(DecodeInput, ExtendedKeyReports) {
  expect_decodes({
      {"\x1b[99;5u", "<c-c>"},
      {"\x1b[27u", "<esc>"},
      {"\x1b[13;3u", "<a-ret>"},
      {"\x1b[97;2u", "A"},
      {"\x1b[27;5;105~", "<c-i>"},  // modifyOtherKeys tells Ctrl+I from Tab
  });
}

/// A key press as the kitty keyboard protocol reports it: its name and
/// the lock states ("C" Caps Lock, "N" Num Lock, "-" known off, "?"
/// unknown).
std::string kitty_names(const std::vector<KeyPress>& keys) {
  std::string out;
  for (const KeyPress& key : keys) {
    out += key_name(key);
    if (!(key.locks & kLocksKnown)) {
      out += "?";
    } else if (!(key.locks & (kCapsLockOn | kNumLockOn))) {
      out += "-";
    } else {
      out += std::string(key.locks & kCapsLockOn ? "C" : "") + (key.locks & kNumLockOn ? "N" : "");
    }
  }
  return out;
}

TEST(DecodeInput, KittyKeyboardProtocolWithEachModifierAndLock) {
  const Case cases[] = {
      // The S key: each modifier bit, each lock bit; the code is always
      // the unshifted key's.
      {"\x1b[115u", "s-"},
      {"\x1b[115;1u", "s-"},
      {"\x1b[115;2u", "S-"},          // Shift
      {"\x1b[115;3u", "<a-s>-"},      // Alt
      {"\x1b[115;5u", "<c-s>-"},      // Ctrl
      {"\x1b[115;9u", "s-"},          // Super: not a PC modifier
      {"\x1b[115;17u", "s-"},         // Hyper
      {"\x1b[115;33u", "<a-s>-"},     // Meta, as Alt
      {"\x1b[115;65u", "sC"},         // Caps Lock: still the S key alone
      {"\x1b[115;66u", "SC"},         // Shift with Caps Lock
      {"\x1b[115;129u", "sN"},        // Num Lock
      {"\x1b[115;207u", "<c-a-s>CN"}, // Ctrl, Alt, Super, both locks
      {"\x1b[49;2u", "!-"},           // Shift with 1
      // Keys the legacy bytes hid.
      {"\x1b[13u", "<ret>-"},
      {"\x1b[27u", "<esc>-"},
      {"\x1b[9;2u", "<s-tab>-"},
      {"\x1b[127u", "<backspace>-"},
      {"\x1b[32;65u", " C"},
      // Grey keys keep their legacy forms, with the locks in the modifier.
      {"\x1b[A", "<up>-"},
      {"\x1b[1;129B", "<down>N"},
      {"\x1b[1;66D", "<s-left>C"},
      {"\x1b[3;5~", "<c-del>-"},
      {"\x1b[P", "<f1>-"},
      {"\x1b[13~", "<f3>-"},
      // The keypad as keypad keys, with its digit or its arrow.
      {"\x1b[57401;129u", "<kp2>N"},
      {"\x1b[57420u", "<kp2>-"},
      {"\x1b[57407;129u", "<kp8>N"},
      {"\x1b[57419u", "<kp8>-"},
      {"\x1b[57427u", "<kp5>-"},
      {"\x1b[57409;129u", "<kp.>N"},
      {"\x1b[57414u", "<kpenter>-"},
      {"\x1b[57413u", "<kp+>-"},
      {"\x1b[57415u", "=-"},
      // Shift, Ctrl and Alt alone, left and right; the lock keys.
      {"\x1b[57441;2u", "<s-shift>-"},
      {"\x1b[57447;2u", "<s-shift>-"},
      {"\x1b[57442;5u", "<c-ctrl>-"},
      {"\x1b[57449;3u", "<a-alt>-"},
      {"\x1b[57358;65u", "<capslock>C"},
      {"\x1b[57360u", "<numlock>-"},
      // Keys the PC did not have are dropped.
      {"\x1b[57444;9u", ""},          // Super alone
      {"\x1b[57376u", ""},            // F13
      {"\x1b[57428u", ""},            // a media key
      // Legacy bytes still decode, with the locks unknown.
      {"s", "s?"},
      {"\x1bOA", "<up>?"},
  };
  for (const Case& c : cases) {
    DecodedInput decoded = decode_input(c.bytes, true, true, true);
    EXPECT_EQ(std::string(c.keys), kitty_names(decoded.keys)) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(c.bytes.size(), decoded.used) << ::testing::PrintToString(c.bytes);
  }
  // Without the protocol, bit 8 is Meta and the locks stay unknown.
  EXPECT_EQ("<a-s>?", kitty_names(decode_input("\x1b[115;9u", true).keys));
  EXPECT_EQ("s?", kitty_names(decode_input("\x1b[115;65u", true).keys));
}

TEST(DecodeInput, CharactersBeyondAsciiBecomeTheirCodePageGlyph) {
  expect_decodes({
      {"\xc3\xa9", "<glyph130>"},      // é
      {"\xe2\x96\xba", "<glyph16>"},   // ►
      {"\xe2\x98\xba", "<glyph1>"},    // ☺
      {"\xc3\x9f", "<glyph225>"},      // ß
      {"\xce\xb2", "<glyph225>"},      // β, typed for the same glyph
      {"\xe2\x82\xac", ""},            // € has no glyph: dropped
      {"\xf0\x9f\x99\x82", ""},        // nor has an emoji
      {"a\xc3\xa9z", "a<glyph130>z"},
      {"\x80" "a", "a"},               // a stray continuation byte
      {"\xc3" "a", "a"},               // a lead byte without its continuation
      {"\xe0\x81\x81" "a", "a"},       // an overlong A is no A
      {"\xed\xa0\x80" "a", "a"},       // nor is a surrogate a character
  });
  expect_decodes({{"\xe9", "<glyph130>"}, {"\xa3", "<glyph156>"}}, false);  // Latin-1
}

TEST(DecodeInput, UnknownSequencesAreDroppedWhole) {
  expect_decodes({
      {"\x1b[200~", ""},             // bracketed paste
      {"\x1b[<0;10;5M", ""},         // a mouse report
      {"\x1b[I", ""},                // focus
      {"\x1b[?1;2c", ""},            // the terminal's identification
      {"\x1b[25~", ""},              // F13
      {"\x1b[1;5X", ""},
      {"\x1bOX", ""},
      {"\x1b[<0;10;5Mx", "x"},
      {"\x1b[I\x1b[B", "<down>"},
      {"\x1b[1;5\x1b[A", "<up>"},    // cut short by the next sequence
      {"\x1b[[Z", ""},
      // Answers to the start-up queries that came after the wait.
      {"\x1b[?62;4c", ""},
      {"\x1b[?9u", ""},
      {"\x1b[6;20;10t", ""},
      {"\x1bP>|kitty(0.26.5)\x1b\\x", "x"},
      {"\x1b_Gi=31;OK\x1b\\", ""},
      {"\x1b]11;rgb:0000/0000/0000\a", ""},
      {"\x1bP1$r0 q\x1b\\", ""},
      {"\x1bP>|cut short", ""},
  });
}

TEST(DecodeInput, KeysInOneRead) {
  expect_decodes({
      {"\x1b[Ba\x1b[A", "<down>a<up>"},
      {"a\x1b", "a<esc>"},
      {"\x1b[B\x1b[B\x1b[B\r", "<down><down><down><ret>"},
      {"\x1bOA\x1b[1;5D\x1bOP", "<up><c-left><f1>"},
  });
}

TEST(DecodeInput, ASequenceCutShortAtTheEnd) {
  expect_decodes({
      {"\x1b[", "<a-[>"},  // nothing followed: Alt with the bracket
      {"\x1bO", "<a-O>"},
      {"\x1b[1;", ""},
      {"\x1b[[", ""},
      {"\xe2\x96", ""},
      {"\x1bP", "<a-P>"},
      {"\x1b_", "<a-_>"},
  });
}

TEST(DecodeInput, LeavesAnUnfinishedSequenceForMoreBytes) {
  struct Partial {
    std::string bytes;
    std::string_view keys;
    std::size_t used;
  };
  const Partial cases[] = {
      {"\x1b", "", 0},
      {"a\x1b", "a", 1},
      {"a\x1b[1;", "a", 1},
      {"\x1b[", "", 0},
      {"\x1bO", "", 0},
      {"\x1b[[", "", 0},
      {"\xe2\x96", "", 0},
      {"\x1b\xc3", "", 0},  // Alt with a character still arriving
      {"\x1b[A\x1bO", "<up>", 3},
      {"\x1b[A", "<up>", 3},
      {"\x1bP", "", 0},  // Alt+P, or a late answer's start
      {"\x1bP>|kit", "", 0},
      {"\x1b_Gi=31;OK\x1b", "", 0},
  };
  for (const Partial& c : cases) {
    DecodedInput decoded = decode_input(c.bytes, false);
    EXPECT_EQ(script(c.keys), names(decoded.keys)) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(c.used, decoded.used) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace kpg
