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
  };
  for (const Partial& c : cases) {
    DecodedInput decoded = decode_input(c.bytes, false);
    EXPECT_EQ(script(c.keys), names(decoded.keys)) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(c.used, decoded.used) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace kpg
