// The PC character set's glyphs on a terminal, and back from what a
// terminal sends.
#include "host/terminal/cp437.h"

#include <gtest/gtest.h>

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

TEST(Cp437, AsciiStandIns) {
  const std::pair<int, char> cases[] = {
      {16, '>'},   {17, '<'},   {30, '^'},   {31, 'v'},   {0xDB, '#'}, {0xB1, '#'},
      {0xDC, '#'}, {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'}, {0xC9, '+'},
      {0xC5, '+'}, {0xD9, '+'}, {0x82, 'e'}, {0x9A, 'U'}, {'A', 'A'},  {'{', '{'},
      {0, ' '},    {255, ' '},  {3, '?'},    {0xF4, '?'},
  };
  for (auto [code, ascii] : cases) EXPECT_EQ(ascii, cp437_to_ascii(static_cast<std::uint8_t>(code))) << code;
  for (int code = 0; code < 256; ++code) {
    char c = cp437_to_ascii(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= 32 && c < 127) << code;
  }
}

TEST(Cp437, Utf8Encoding) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xc3\xa9"},
      {U'\u25BA', "\xe2\x96\xba"},
      {U'\U0001F642', "\xf0\x9f\x99\x82"},
  };
  for (const auto& [character, bytes] : cases) {
    std::string out = "x";
    append_utf8(out, character);
    EXPECT_EQ("x" + bytes, out);
  }
}

}  // namespace
}  // namespace kpg
