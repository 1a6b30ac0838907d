// The bytes terminals send for keys, decoded into key presses.
#include "host/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/keyboard.h"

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
  std::string keys;
};

void expect_decodes(const std::vector<Case>& cases, bool utf8 = true) {
  for (const Case& c : cases) {
    DecodedInput decoded = decode_input(c.bytes, true, utf8);
    EXPECT_EQ(script(c.keys), names(decoded.keys)) << "bytes: " << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(c.bytes.size(), decoded.used) << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

const std::vector<Case> kCharactersAndControlBytes = {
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
};

TEST(DecodeInput, CharactersAndControlBytes) { expect_decodes(kCharactersAndControlBytes); }

const std::vector<Case> kCursorAndEditingKeys = {
    {"\x1b[A", "<up>"},       {"\x1b[B", "<down>"},     {"\x1b[C", "<right>"},
    {"\x1b[D", "<left>"},     {"\x1bOA", "<up>"},       {"\x1bOB", "<down>"},
    {"\x1bOC", "<right>"},    {"\x1bOD", "<left>"},     {"\x1b[2~", "<ins>"},
    {"\x1b[3~", "<del>"},     {"\x1b[1~", "<home>"},    {"\x1b[4~", "<end>"},
    {"\x1b[5~", "<pageup>"},  {"\x1b[6~", "<pagedown>"}, {"\x1b[H", "<home>"},
    {"\x1b[F", "<end>"},      {"\x1bOH", "<home>"},     {"\x1bOF", "<end>"},
    {"\x1b[7~", "<home>"},    {"\x1b[8~", "<end>"},     {"\x1b[Z", "<s-tab>"},
};

TEST(DecodeInput, CursorAndEditingKeys) { expect_decodes(kCursorAndEditingKeys); }

const std::vector<Case> kModifiersOnGreyKeys = {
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
    {"\x1b[3@", "<c-s-del>"},
    {"\x1b[2$x", "<s-ins>x"},  // rxvt's final '$' with a key typed after it
};

TEST(DecodeInput, ModifiersOnGreyKeys) { expect_decodes(kModifiersOnGreyKeys); }

const std::vector<Case> kFunctionKeysInEveryDialect = {
    {"\x1bOP", "<f1>"},        {"\x1bOQ", "<f2>"},        {"\x1bOR", "<f3>"},
    {"\x1bOS", "<f4>"},        {"\x1b[11~", "<f1>"},      {"\x1b[12~", "<f2>"},
    {"\x1b[13~", "<f3>"},      {"\x1b[14~", "<f4>"},      {"\x1b[15~", "<f5>"},
    {"\x1b[17~", "<f6>"},      {"\x1b[18~", "<f7>"},      {"\x1b[19~", "<f8>"},
    {"\x1b[20~", "<f9>"},      {"\x1b[21~", "<f10>"},     {"\x1b[23~", "<f11>"},
    {"\x1b[24~", "<f12>"},     {"\x1b[[A", "<f1>"},       {"\x1b[[B", "<f2>"},
    {"\x1b[[C", "<f3>"},       {"\x1b[[D", "<f4>"},       {"\x1b[[E", "<f5>"},
    {"\x1b[1;2P", "<s-f1>"},   {"\x1b[15;5~", "<c-f5>"},  {"\x1bO5S", "<c-f4>"},
};

TEST(DecodeInput, FunctionKeysInEveryDialect) { expect_decodes(kFunctionKeysInEveryDialect); }

const std::vector<Case> kAltWithACharacter = {
    {"\x1bx", "<a-x>"},
    {"\x1bX", "<a-X>"},
    {"\x1b" "1", "<a-1>"},
    {"\x1b\x01", "<c-a-a>"},
    {"\x1b\x7f", "<a-backspace>"},
    {"\x1b\r", "<a-ret>"},
    {"\x1b\x1b", "<esc><esc>"},
};

TEST(DecodeInput, AltWithACharacter) { expect_decodes(kAltWithACharacter); }

const std::vector<Case> kKeypadInApplicationMode = {
    {"\x1bOp", "<kp0>"}, {"\x1bOq", "<kp1>"}, {"\x1bOr", "<kp2>"}, {"\x1bOs", "<kp3>"},
    {"\x1bOt", "<kp4>"}, {"\x1bOu", "<kp5>"}, {"\x1bOv", "<kp6>"}, {"\x1bOw", "<kp7>"},
    {"\x1bOx", "<kp8>"}, {"\x1bOy", "<kp9>"}, {"\x1bOn", "<kp.>"}, {"\x1bOM", "<kpenter>"},
    {"\x1bOk", "<kp+>"}, {"\x1bOm", "<kp->"}, {"\x1bOj", "<kp*>"}, {"\x1bOo", "<kp/>"},
    {"\x1b[E", "<kp5>"}, {"\x1bOE", "<kp5>"},
};

TEST(DecodeInput, KeypadInApplicationMode) { expect_decodes(kKeypadInApplicationMode); }

// What keypad 2 and the main row's 2 sent with the keypad in application
// mode (as the guide sets it), recorded under a virtual display with the
// display's Num Lock off and on, and what the guide then makes of them: in
// the list, whose byte forces Num Lock off, and in the search's entry,
// which has the user's Num Lock. Only xterm, asked to leave its own Num
// Lock handling, tells keypad 2 from the main row's 2 with Num Lock on;
// urxvt and mlterm tell them apart only with Num Lock off, Konsole never
// (its keypad 2 is the grey Down key's sequence with Num Lock off).
TEST(DecodeInput, EachTerminalsKeypadInTheListAndTheEntry) {
  struct Recorded {
    const char* terminal;
    bool num_lock;
    const char* key;
    std::string bytes;
    std::string in_list;   ///< the key text with the list's byte
    std::string in_entry;  ///< with the user's Num Lock
  } cases[] = {
      {"xterm, keypad apart", true, "keypad 2", "\x1bOr", std::string("\0P", 2), "2"},
      {"xterm, keypad apart", true, "main 2", "2", "2", "2"},
      {"xterm, keypad apart", false, "keypad 2", "\x1bOB", std::string("\0P", 2), std::string("\0P", 2)},
      {"xterm", true, "keypad 2", "2", "2", "2"},
      {"urxvt", false, "keypad 2", "\x1bOr", std::string("\0P", 2), std::string("\0P", 2)},
      {"urxvt", true, "keypad 2", "2", "2", "2"},
      {"mlterm", false, "keypad 2", "\x1bOr", std::string("\0P", 2), std::string("\0P", 2)},
      {"mlterm", true, "keypad 2", "2", "2", "2"},
      {"Konsole", false, "keypad 2", "\x1b[B", std::string("\0P", 2), std::string("\0P", 2)},
      {"Konsole", true, "keypad 2", "2", "2", "2"},
  };
  for (const Recorded& c : cases) {
    SCOPED_TRACE(std::string(c.terminal) + ": " + c.key + (c.num_lock ? ", Num Lock on" : ", Num Lock off"));
    const DecodedInput decoded = decode_input(c.bytes, true);
    ASSERT_EQ(1u, decoded.keys.size());
    std::uint8_t list = kCapsLockFlag;
    std::uint8_t entry = c.num_lock ? kNumLockFlag : 0;
    const std::optional<QueuedKey> listed = translate_key(decoded.keys[0], list);
    const std::optional<QueuedKey> entered = translate_key(decoded.keys[0], entry);
    ASSERT_TRUE(listed && entered);
    EXPECT_EQ(c.in_list, listed->text);
    EXPECT_EQ(c.in_entry, entered->text);
  }
}

const std::vector<Case> kExtendedKeyReports = {
    {"\x1b[99;5u", "<c-c>"},
    {"\x1b[27u", "<esc>"},
    {"\x1b[13;3u", "<a-ret>"},
    {"\x1b[97;2u", "A"},
    {"\x1b[27;5;105~", "<c-i>"},  // modifyOtherKeys tells Ctrl+I from Tab
};

TEST(DecodeInput, ExtendedKeyReports) { expect_decodes(kExtendedKeyReports); }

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

const std::vector<Case> kKittyKeys = {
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

TEST(DecodeInput, KittyKeyboardProtocolWithEachModifierAndLock) {
  for (const Case& c : kKittyKeys) {
    DecodedInput decoded = decode_input(c.bytes, true, true, true);
    EXPECT_EQ(std::string(c.keys), kitty_names(decoded.keys)) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(c.bytes.size(), decoded.used) << ::testing::PrintToString(c.bytes);
  }
  // Without the protocol, bit 8 is Meta and the locks stay unknown.
  EXPECT_EQ("<a-s>?", kitty_names(decode_input("\x1b[115;9u", true).keys));
  EXPECT_EQ("s?", kitty_names(decode_input("\x1b[115;65u", true).keys));
}

const std::vector<Case> kCharactersBeyondAscii = {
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
};
const std::vector<Case> kLatin1 = {{"\xe9", "<glyph130>"}, {"\xa3", "<glyph156>"}};

TEST(DecodeInput, CharactersBeyondAsciiBecomeTheirCodePageGlyph) {
  expect_decodes(kCharactersBeyondAscii);
  expect_decodes(kLatin1, false);
}

const std::vector<Case> kUnknownSequencesAreDroppedWhole = {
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
    {"\x1bP>|cut\x1b[A", "<up>"},  // a string broken off by the next sequence
    {"\x1b[?1;2$y", ""},            // a mode report: '$' after a marker is no final
    {"\x1b[" + std::string(70, '1') + "~", std::string(8, '1') + "~"},  // noise over 64 bytes
};

TEST(DecodeInput, UnknownSequencesAreDroppedWhole) { expect_decodes(kUnknownSequencesAreDroppedWhole); }

const std::vector<Case> kKeysInOneRead = {
    {"\x1b[Ba\x1b[A", "<down>a<up>"},
    {"a\x1b", "a<esc>"},
    {"\x1b[B\x1b[B\x1b[B\r", "<down><down><down><ret>"},
    {"\x1bOA\x1b[1;5D\x1bOP", "<up><c-left><f1>"},
};

TEST(DecodeInput, KeysInOneRead) { expect_decodes(kKeysInOneRead); }

const std::vector<Case> kASequenceCutShortAtTheEnd = {
    {"\x1b[", "<a-[>"},  // nothing followed: Alt with the bracket
    {"\x1bO", "<a-O>"},
    {"\x1b[1;", ""},
    {"\x1b[[", ""},
    {"\xe2\x96", ""},
    {"\x1bP", "<a-P>"},
    {"\x1b_", "<a-_>"},
};

TEST(DecodeInput, ASequenceCutShortAtTheEnd) { expect_decodes(kASequenceCutShortAtTheEnd); }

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

// ---- However the bytes are split ----

/// Decodes `bytes` as the host does when they arrive in pieces ending at
/// `cuts`: each piece decoded with what was left of the one before, the
/// last one complete.
std::string decoded_in_pieces(std::string_view bytes, const std::vector<std::size_t>& cuts, bool utf8, bool kitty) {
  std::vector<KeyPress> keys;
  std::string pending;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    pending.append(bytes.substr(from, cut - from));
    from = cut;
    const DecodedInput decoded = decode_input(pending, false, utf8, kitty);
    keys.insert(keys.end(), decoded.keys.begin(), decoded.keys.end());
    pending.erase(0, decoded.used);
  }
  pending.append(bytes.substr(from));
  const DecodedInput decoded = decode_input(pending, true, utf8, kitty);
  keys.insert(keys.end(), decoded.keys.begin(), decoded.keys.end());
  return kitty_names(keys);
}

std::string decoded_at_once(std::string_view bytes, bool utf8, bool kitty) {
  return kitty_names(decode_input(bytes, true, utf8, kitty).keys);
}

/// What is typed after a sequence: characters that are final bytes and
/// parameter bytes of sequences, another sequence, a lone Esc, a UTF-8
/// character.
const std::string_view kFollowers[] = {"", "x", "~", "1", ";", "$", "\x1b[A", "\x1b", "\xc3\xa9"};

/// The same keys however `bytes` arrive: cut in two at every byte, and a
/// byte at a time. When `bytes` leave nothing pending, what is typed after
/// them decodes as it does alone.
void expect_split_alike(const std::string& bytes, bool utf8, bool kitty) {
  const bool whole = decode_input(bytes, false, utf8, kitty).used == bytes.size();
  for (std::string_view follower : kFollowers) {
    if (!whole && !follower.empty()) continue;
    std::string input = bytes;
    input.append(follower);
    const std::string at_once = decoded_at_once(input, utf8, kitty);
    if (!follower.empty()) {
      EXPECT_EQ(decoded_at_once(bytes, utf8, kitty) + decoded_at_once(follower, utf8, kitty), at_once)
          << ::testing::PrintToString(input);
    }
    std::vector<std::size_t> every_byte;
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
      EXPECT_EQ(at_once, decoded_in_pieces(input, {cut}, utf8, kitty))
          << ::testing::PrintToString(input) << " cut after " << cut;
      every_byte.push_back(cut);
    }
    EXPECT_EQ(at_once, decoded_in_pieces(input, every_byte, utf8, kitty))
        << ::testing::PrintToString(input) << " a byte at a time";
  }
}

TEST(DecodeInput, EveryTableCaseGivesTheSameKeysHoweverSplit) {
  struct Table {
    const std::vector<Case>* cases;
    bool utf8;
    bool kitty;
  };
  const Table tables[] = {
      {&kCharactersAndControlBytes, true, false}, {&kCursorAndEditingKeys, true, false},
      {&kModifiersOnGreyKeys, true, false},       {&kFunctionKeysInEveryDialect, true, false},
      {&kAltWithACharacter, true, false},         {&kKeypadInApplicationMode, true, false},
      {&kExtendedKeyReports, true, false},        {&kKittyKeys, true, true},
      {&kCharactersBeyondAscii, true, false},     {&kLatin1, false, false},
      {&kUnknownSequencesAreDroppedWhole, true, false}, {&kKeysInOneRead, true, false},
      {&kASequenceCutShortAtTheEnd, true, false},
  };
  for (const Table& table : tables)
    for (const Case& c : *table.cases) expect_split_alike(c.bytes, table.utf8, table.kitty);
}

/// Every shape of sequence the decoder reads, known keys or not: CSI with
/// a first number and a modifier and every final byte (and rxvt's '$'),
/// SS3 with every final, the Linux console's ESC [ [, Alt with every
/// character, and the string answers.
std::vector<std::string> every_shape() {
  std::vector<std::string> shapes;
  // Appended, not added with +, which g++ 12 takes for an overlapping copy.
  auto join = [](std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) joined.append(part);
    return joined;
  };
  std::vector<std::string> numbers = {"", "0", "27", "57399", "57414", "57441", "99;5;1", "27;5;105"};
  for (int n = 1; n <= 30; ++n) numbers.push_back(std::to_string(n));
  std::vector<std::string> finals = {"$"};
  for (int c = 0x40; c <= 0x7E; ++c) finals.emplace_back(1, static_cast<char>(c));
  for (const std::string& number : numbers)
    for (const char* modifier : {"", ";2", ";5", ";9", ";129"})
      for (const std::string& final : finals) shapes.push_back(join({"\x1b[", number, modifier, final}));
  for (const std::string& final : finals) {
    for (std::string_view start : {"\x1bO", "\x1bO5", "\x1b[[", "\x1b[?"}) shapes.push_back(join({start, final}));
  }
  // Around the bound on a sequence's length, where a cut can fall just
  // before the byte that ends it.
  for (std::size_t ones = 59; ones <= 63; ++ones)
    for (std::string_view end : {"$", ";2$", "~", " q"}) shapes.push_back(join({"\x1b[", std::string(ones, '1'), end}));
  for (int c = 0; c < 0x80; ++c) shapes.push_back(join({"\x1b", std::string(1, static_cast<char>(c))}));
  for (const char* string : {"\x1bP>|kitty\x1b\\", "\x1b_Gi=31;OK\x1b\\", "\x1b]11;rgb:0/0/0\a", "\x1bP1$r0 q\x1b\\"})
    shapes.emplace_back(string);
  return shapes;
}

TEST(DecodeInput, EveryShapeOfSequenceGivesTheSameKeysHoweverSplit) {
  for (const std::string& shape : every_shape()) {
    expect_split_alike(shape, true, false);
    if (shape.starts_with("\x1b[")) expect_split_alike(shape, true, true);
  }
}

}  // namespace
}  // namespace kpg
