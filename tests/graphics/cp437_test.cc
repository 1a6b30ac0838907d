// The one table of the PC character set's glyphs as Unicode, checked
// against hand-checked entries from every row and against the C library's
// own converter for the printable codes.
#include "graphics/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <string>

namespace kpg {
namespace {

bool is_blank(int code) { return code == 0 || code == 32 || code == 255; }

TEST(Cp437, EveryCodeButTheBlanksHasItsOwnCharacterAndComesBack) {
  std::map<char32_t, int> first_code;
  for (int code = 0; code < 256; ++code) {
    char32_t character = cp437_to_unicode(static_cast<std::uint8_t>(code));
    if (is_blank(code)) {
      EXPECT_EQ(U' ', character) << code;
      continue;
    }
    auto [at, inserted] = first_code.emplace(character, code);
    EXPECT_TRUE(inserted) << "codes " << at->second << " and " << code << " share U+" << std::hex
                          << static_cast<unsigned>(character);
    EXPECT_EQ(std::optional<std::uint8_t>(code), unicode_to_cp437(character)) << code;
  }
  EXPECT_EQ(253u, first_code.size());
}

TEST(Cp437, GlyphsFromEveryRowOfTheTable) {
  // One or two anchors a row: a table shifted by one place fails here even
  // though it would still be distinct and round-trip.
  const std::pair<int, char32_t> cases[] = {
      {1, U'\u263A'},    {3, U'\u2665'},    {7, U'\u2022'},   {15, U'\u263C'},  {16, U'\u25BA'},
      {17, U'\u25C4'},   {20, U'\u00B6'},   {31, U'\u25BC'},  {'A', U'A'},      {'~', U'~'},
      {127, U'\u2302'},  {0x80, U'\u00C7'}, {0x8F, U'\u00C5'}, {0x9E, U'\u20A7'}, {0x9F, U'\u0192'},
      {0xA8, U'\u00BF'}, {0xAF, U'\u00BB'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBF, U'\u2510'},
      {0xC4, U'\u2500'}, {0xCD, U'\u2550'}, {0xD0, U'\u2568'}, {0xDB, U'\u2588'}, {0xDF, U'\u2580'},
      {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'}, {0xEF, U'\u2229'}, {0xF0, U'\u2261'}, {0xF9, U'\u2219'},
      {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'},
  };
  for (auto [code, character] : cases)
    EXPECT_EQ(static_cast<unsigned>(character), static_cast<unsigned>(cp437_to_unicode(static_cast<std::uint8_t>(code))))
        << code;
}

TEST(Cp437, TypedCharactersWithoutAGlyphOrWithALookAlike) {
  EXPECT_EQ(std::nullopt, unicode_to_cp437(U'\u20AC'));  // euro sign
  EXPECT_EQ(std::nullopt, unicode_to_cp437(U'\u0000'));
  EXPECT_EQ(std::optional<std::uint8_t>(255), unicode_to_cp437(U'\u00A0'));
  EXPECT_EQ(std::optional<std::uint8_t>(0xE1), unicode_to_cp437(U'\u03B2'));  // beta
  EXPECT_EQ(std::optional<std::uint8_t>(0xE6), unicode_to_cp437(U'\u03BC'));  // mu
  EXPECT_EQ(std::optional<std::uint8_t>(32), unicode_to_cp437(U' '));
}

// glibc's converter knows the code page's printable half as the standard
// mapping has it (controls stay controls there, so only 32-126 and 128-254
// can be compared; 255 is its no-break space, which we show as a blank).
TEST(Cp437, PrintableCodesAgreeWithTheSystemsConverter) {
  iconv_t converter = iconv_open("UTF-32LE", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "the C library has no converter for the code page";
  for (int code = 32; code < 255; ++code) {
    if (code == 127) continue;
    char in = static_cast<char>(code);
    unsigned char out[4] = {};
    char* in_at = &in;
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t in_left = 1, out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1)) << code;
    const char32_t expected = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    EXPECT_EQ(static_cast<unsigned>(expected), static_cast<unsigned>(cp437_to_unicode(static_cast<std::uint8_t>(code))))
        << code;
  }
  iconv_close(converter);
}

}  // namespace
}  // namespace kpg
