/*
 * Pins down UTF-8 decoding and encoding from three sides. A table of hand-written byte strings
 * fixes how the decoder tells a whole character, a wrong sequence and a cut one apart, and how
 * many bytes it reports for each. A sweep then encodes each scalar value and decodes the result,
 * so the two functions must agree, and a last test covers values that have no encoding. The tests
 * share no state.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kpg {
namespace {

// Turns the kind into a word so that a failed comparison prints something readable. The "?" is
// reached only by a value outside the three enumerators.
std::string kind_name(Utf8Step::Kind kind) {
  switch (kind) {
    case Utf8Step::kCharacter: return "character";
    case Utf8Step::kInvalid: return "invalid";
    case Utf8Step::kCut: return "cut";
  }
  return "?";
}

TEST(Utf8, DecodesTheStartOfTheBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    Utf8Step::Kind kind;
    char32_t character;  // for a character
    // Compared for all three kinds, so an invalid or cut row must state its byte count too.
    std::size_t length;
  };
  using enum Utf8Step::Kind;
  // The NUL row is built with a count because a plain literal would convert to an empty string.
  // "\x80" "A" is split because A is a hex digit and would otherwise join the escape.
  const Case cases[] = {
      {"ASCII", "Az", kCharacter, U'A', 1},
      {"NUL", std::string(1, '\0'), kCharacter, 0, 1},
      {"last of one byte", "\x7f", kCharacter, 0x7F, 1},
      {"first of two bytes", "\xc2\x80", kCharacter, 0x80, 2},
      {"two bytes", "\xc3\xa9x", kCharacter, 0xE9, 2},
      {"last of two bytes", "\xdf\xbf", kCharacter, 0x7FF, 2},
      {"first of three bytes", "\xe0\xa0\x80", kCharacter, 0x800, 3},
      {"three bytes", "\xe2\x96\xba", kCharacter, 0x25BA, 3},
      {"just below the surrogates", "\xed\x9f\xbf", kCharacter, 0xD7FF, 3},
      {"just above the surrogates", "\xee\x80\x80", kCharacter, 0xE000, 3},
      {"last of three bytes", "\xef\xbf\xbf", kCharacter, 0xFFFF, 3},
      {"first of four bytes", "\xf0\x90\x80\x80", kCharacter, 0x10000, 4},
      {"four bytes", "\xf0\x9f\x99\x82", kCharacter, 0x1F642, 4},
      {"last scalar value", "\xf4\x8f\xbf\xbf", kCharacter, 0x10FFFF, 4},

      // Overlong: the lead alone is skipped, the rest read again as strays.
      {"overlong two bytes, C0", "\xc0\x80", kInvalid, 0, 1},
      {"overlong two bytes, C1", "\xc1\xbf", kInvalid, 0, 1},
      {"overlong three bytes", "\xe0\x80\x80", kInvalid, 0, 1},
      {"overlong three bytes, highest", "\xe0\x9f\xbf", kInvalid, 0, 1},
      {"overlong four bytes", "\xf0\x80\x80\x80", kInvalid, 0, 1},
      {"overlong four bytes, highest", "\xf0\x8f\xbf\xbf", kInvalid, 0, 1},

      {"first surrogate", "\xed\xa0\x80", kInvalid, 0, 1},
      {"last surrogate", "\xed\xbf\xbf", kInvalid, 0, 1},
      {"past 10FFFF", "\xf4\x90\x80\x80", kInvalid, 0, 1},
      {"lead F5", "\xf5\x80\x80\x80", kInvalid, 0, 1},
      {"lead F8", "\xf8\x88\x80\x80\x80", kInvalid, 0, 1},

      {"stray continuation 80", "\x80" "A", kInvalid, 0, 1},
      {"stray continuation BF", "\xbf", kInvalid, 0, 1},
      {"byte FE", "\xfe", kInvalid, 0, 1},
      {"byte FF", "\xff", kInvalid, 0, 1},

      // A continuation missing before another byte: what fitted is skipped,
      // the byte that did not is left to start the next character.
      {"two bytes, then ASCII", "\xc3" "A", kInvalid, 0, 1},
      {"three bytes, one missing", "\xe2\x96" "A", kInvalid, 0, 2},
      {"four bytes, a lead in the middle", "\xf0\x9f\xc3\xa9", kInvalid, 0, 2},
      {"four bytes, one missing", "\xf0\x9f\x99" "A", kInvalid, 0, 3},

      {"cut after the lead of two", "\xc3", kCut, 0, 1},
      {"cut after the lead of three", "\xe2", kCut, 0, 1},
      {"cut after two of three", "\xe2\x96", kCut, 0, 2},
      {"cut after three of four", "\xf0\x9f\x99", kCut, 0, 3},
      {"a surrogate's lead cut", "\xed", kCut, 0, 1},
  };
  for (const Case& c : cases) {
    const Utf8Step step = decode_utf8(c.bytes);
    EXPECT_EQ(kind_name(c.kind), kind_name(step.kind)) << c.what;
    // Rows of the other kinds hold 0 only to fill the field, so their character is not compared.
    if (c.kind == kCharacter) {
      EXPECT_EQ(static_cast<std::uint32_t>(c.character), static_cast<std::uint32_t>(step.character)) << c.what;
    }
    EXPECT_EQ(c.length, step.length) << c.what;
  }
}

TEST(Utf8, EveryScalarValueComesBackAsWritten) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Jumps over the 2,048 surrogates within the same pass, so E000 itself is still tested and the
    // loop covers 1,112,064 values.
    if (c == 0xD800) c = 0xE000;
    std::string bytes;
    append_utf8(bytes, c);
    const std::size_t expected_length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // An assertion, so that the first wrong value ends the sweep instead of printing a failure for
    // each one after it.
    ASSERT_EQ(expected_length, bytes.size()) << std::hex << static_cast<std::uint32_t>(c);
    const Utf8Step step = decode_utf8(bytes);
    ASSERT_EQ(Utf8Step::kCharacter, step.kind) << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(c, step.character);
    ASSERT_EQ(bytes.size(), step.length);
    // Every shorter part of it is a cut character, never a wrong one.
    for (std::size_t part = 1; part < bytes.size(); ++part)
      ASSERT_EQ(Utf8Step::kCut, decode_utf8(std::string_view(bytes).substr(0, part)).kind);
  }
}

TEST(Utf8, ValuesWithoutAFormAreWrittenAsTheReplacementCharacter) {
  // Both ends of the surrogate range, the first value past 10FFFF and the largest 32-bit value.
  for (std::uint32_t value : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
    // The x already in the string shows that the encoder appends and keeps what was there.
    std::string bytes = "x";
    append_utf8(bytes, static_cast<char32_t>(value));
    EXPECT_EQ("x\xef\xbf\xbd", bytes) << std::hex << value;
  }
}

}  // namespace
}  // namespace kpg
