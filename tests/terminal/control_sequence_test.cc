// The one scanner of the sequences a terminal sends: where each ends, its
// parts, and the numbers of its parameters.
#include "host/terminal/control_sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace kpg {
namespace {

// Gives a result its name, so that a failed comparison prints words instead of an enumerator's
// number.
std::string what(Scanned scanned) {
  switch (scanned) {
    case Scanned::kSequence: return "sequence";
    case Scanned::kIncomplete: return "incomplete";
    case Scanned::kMalformed: return "malformed";
    case Scanned::kNone: return "none";
  }
  return "?";
}

TEST(ScanSequence, WhereEachFormEndsAndItsParts) {
  struct Case {
    std::string bytes;
    Scanned what;
    std::size_t length;  ///< for a sequence or a malformed one
    // The marker is 0 when the byte after the introducer is an ordinary parameter or the final
    // byte.
    char introducer, marker;
    std::string parameters, intermediates;
    // Stays 0 for the string forms (P, ] and _), which end in a terminator, and for malformed
    // sequences, which never reached a final byte.
    char final;
  };
  // A '$' is read in two ways: without a marker it ends the sequence, so ESC [ 2 $ x is 4 bytes
  // and leaves the x; after '?' it is an intermediate and the y that follows is final. The bound
  // is 64 bytes with ESC and '[' included, which leaves room for 62 digits.
  const Case cases[] = {
      {"\x1b[A", Scanned::kSequence, 3, '[', 0, "", "", 'A'},
      {"\x1b[1;5Dx", Scanned::kSequence, 6, '[', 0, "1;5", "", 'D'},
      {"\x1b[?62;4c", Scanned::kSequence, 8, '[', '?', "62;4", "", 'c'},
      {"\x1b[<0;10;5M", Scanned::kSequence, 10, '[', '<', "0;10;5", "", 'M'},
      {"\x1b[2$x", Scanned::kSequence, 4, '[', 0, "2", "", '$'},  // rxvt's Shift
      {"\x1b[?1;2$y", Scanned::kSequence, 8, '[', '?', "1;2", "$", 'y'},
      {"\x1b[1 q", Scanned::kSequence, 5, '[', 0, "1", " ", 'q'},
      {"\x1b[[B", Scanned::kSequence, 4, '[', '[', "", "", 'B'},  // the Linux console's F2
      {"\x1bOP", Scanned::kSequence, 3, 'O', 0, "", "", 'P'},
      {"\x1bO5S", Scanned::kSequence, 4, 'O', 0, "5", "", 'S'},
      {"\x1bP>|kitty\x1b\\", Scanned::kSequence, 11, 'P', 0, ">|kitty", "", 0},
      {"\x1b]11;rgb:0/0/0\a!", Scanned::kSequence, 15, ']', 0, "11;rgb:0/0/0", "", 0},
      {"\x1b_Gi=31;OK\x1b\\", Scanned::kSequence, 12, '_', 0, "Gi=31;OK", "", 0},
      // Cut short by the end of the bytes.
      {"\x1b", Scanned::kIncomplete, 0, 0, 0, "", "", 0},
      {"\x1b[", Scanned::kIncomplete, 0, 0, 0, "", "", 0},
      {"\x1b[1;", Scanned::kIncomplete, 0, 0, 0, "", "", 0},
      {"\x1b[?1$", Scanned::kIncomplete, 0, 0, 0, "", "", 0},
      {"\x1b[[", Scanned::kIncomplete, 0, 0, 0, "", "", 0},
      {"\x1bP", Scanned::kIncomplete, 0, 0, 0, "", "", 0},
      {"\x1bP>|kit", Scanned::kIncomplete, 0, 0, 0, "", "", 0},
      {"\x1b_Gi=31;OK\x1b", Scanned::kIncomplete, 0, 0, 0, "", "", 0},
      // Broken off by a byte that cannot be in them, which is not taken.
      {"\x1b[1;5\x1b[A", Scanned::kMalformed, 5, '[', 0, "1;5", "", 0},
      {"\x1b[1 2m", Scanned::kMalformed, 4, '[', 0, "1", " ", 0},
      {"\x1b[\x01", Scanned::kMalformed, 2, '[', 0, "", "", 0},
      {"\x1b[[\x01", Scanned::kMalformed, 3, '[', '[', "", "", 0},
      {"\x1bP>|cut\x1b[A", Scanned::kMalformed, 7, 'P', 0, "", "", 0},
      {"\x1b[" + std::string(100, '1') + "~", Scanned::kMalformed, 64, '[', 0, std::string(62, '1'), "", 0},
      // The bound holds before rxvt's '$' as well, which a cut after the
      // 64th byte could not have seen.
      {"\x1b[" + std::string(62, '1') + "$", Scanned::kMalformed, 64, '[', 0, std::string(62, '1'), "", 0},
      // Alt with a character.
      {"\x1bx", Scanned::kNone, 0, 0, 0, "", "", 0},
      {"\x1b\x1b[A", Scanned::kNone, 0, 0, 0, "", "", 0},
      {"\x1bPx", Scanned::kNone, 0, 0, 0, "", "", 0},
      {"\x1b]x", Scanned::kNone, 0, 0, 0, "", "", 0},
      {"\x1b_x", Scanned::kNone, 0, 0, 0, "", "", 0},
  };
  for (const Case& c : cases) {
    const ScanResult scanned = scan_sequence(c.bytes, 0);
    const std::string shown = ::testing::PrintToString(c.bytes);
    EXPECT_EQ(what(c.what), what(scanned.what)) << shown;
    // Incomplete and plain Alt input have no parts to compare; the zeros in their rows only fill
    // the table.
    if (c.what != Scanned::kSequence && c.what != Scanned::kMalformed) continue;
    const ControlSequence& sequence = scanned.sequence;
    // For a malformed sequence the length stops before the offending byte: ESC [ 1 ; 5 ESC [ A
    // gives 5, so a scan resumed there finds the whole ESC [ A.
    EXPECT_EQ(c.length, sequence.length) << shown;
    EXPECT_EQ(c.introducer, sequence.introducer) << shown;
    EXPECT_EQ(c.marker, sequence.marker) << shown;
    EXPECT_EQ(c.parameters, sequence.parameters) << shown;
    EXPECT_EQ(c.intermediates, sequence.intermediates) << shown;
    EXPECT_EQ(c.final, sequence.final) << shown;
  }
  // From the middle of the bytes as well.
  EXPECT_EQ(4u, scan_sequence("ab\x1b[2~", 2).sequence.length);
}

// A marker, an intermediate or a '<' further on among the parameters makes a sequence not plain.
// Colons do not, so a key report with sub-parameters such as 97:65;2u still counts, and so does
// the O form with a number.
TEST(ScanSequence, PlainIsTheFormOfKeys) {
  struct Case {
    std::string bytes;
    bool plain;
  };
  const Case cases[] = {
      {"\x1b[A", true},   {"\x1b[1;5D", true},   {"\x1b[97:65;2u", true}, {"\x1b[?62c", false},
      {"\x1b[1 q", false}, {"\x1b[1;<5D", false}, {"\x1b[[A", false},      {"\x1bO5P", true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.plain, scan_sequence(c.bytes, 0).sequence.plain()) << ::testing::PrintToString(c.bytes);
}

// Semicolons separate parameters, and only the number before a colon is kept: "97:65;2:1;65" reads
// as 97, 2 and 65, while ":5;3" has an empty first parameter. Empty text has no parameters at all,
// but "1;" has two.
TEST(Parameters, CountAndNumbers) {
  struct Case {
    std::string text;
    int count;
    int first, second, third;  ///< with -1 for absent or empty
  };
  // The eleven digits of 12345678901 would overflow a 32-bit int; reading stops adding digits
  // after seven, which gives 1234567.
  const Case cases[] = {
      {"", 0, -1, -1, -1},          {"1", 1, 1, -1, -1},         {"1;", 2, 1, -1, -1},
      {";5", 2, -1, 5, -1},         {"6;21;10", 3, 6, 21, 10},    {"97:65;2:1;65", 3, 97, 2, 65},
      {":5;3", 2, -1, 3, -1},       {"12345678901", 1, 1234567, -1, -1}, {"62;;4", 3, 62, -1, 4},
  };
  for (const Case& c : cases) {
    const Parameters parameters(c.text);
    EXPECT_EQ(c.count, parameters.count()) << c.text;
    EXPECT_EQ(c.first, parameters.at(0, -1)) << c.text;
    // The fallback comes back both for an empty parameter and for an index past the end. "1" and
    // "1;" therefore look alike here, and only count() tells them apart.
    EXPECT_EQ(c.second, parameters.at(1, -1)) << c.text;
    EXPECT_EQ(c.third, parameters.at(2, -1)) << c.text;
  }
}

}  // namespace
}  // namespace kpg
