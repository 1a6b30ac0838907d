#include "datafile/number_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/error.h"

namespace kpg {
namespace {

struct NumberCase {
  std::string_view text;
  int value;
  std::size_t end;
};

const NumberCase kNumbers[] = {
    // Nothing to read.
    {"", 0, 0},
    {"   ", 0, 3},
    {"abc", 0, 0},
    {"  abc", 0, 2},
    {"-x", 0, 0},  // a sign alone is not part of a number
    {"--1", 0, 0},
    {".", 0, 0},
    {"\r12", 0, 0},  // CR is skipped only between a number's characters

    // Plain decimals and what may surround them.
    {"12", 12, 2},
    {"  12  ", 12, 4},
    {"\t\n12", 12, 4},
    {"12abc", 12, 2},
    {"1,2", 1, 1},
    {"-3", -3, 2},
    {"+7", 7, 2},
    {"0000000000000000000012", 12, 22},
    {"32767", 32767, 5},
    {"-32768", -32768, 6},

    // Blanks, tabs, CR and LF inside a decimal number are skipped.
    {"1 2", 12, 3},
    {"1 2 ", 12, 3},
    {"1\t2\r\n3", 123, 6},
    {"- 3", -3, 3},
    {"1 . 5", 2, 5},
    {"1 E 2", 100, 5},
    {"1 x", 1, 1},

    // Fractions round to the nearest integer, halves to even.
    {"1.5", 2, 3},
    {"2.5", 2, 3},
    {"3.5", 4, 3},
    {"-2.5", -2, 4},
    {"-3.5", -4, 4},
    {"0.5", 0, 3},
    {"0.49", 0, 4},
    {"2.50001", 3, 7},
    {".5", 0, 2},
    {".51", 1, 3},
    {"5.", 5, 2},
    {"32767.4", 32767, 7},
    {"-32768.5", -32768, 8},
    // Beyond the precision of floating point: only exact decimal sees the
    // digit that breaks the tie.
    {"32766.50000000000000000001", 32767, 26},
    {"32766.49999999999999999999", 32766, 26},

    // Exponents.
    {"1E2", 100, 3},
    {"1e2", 100, 3},
    {"1D2", 100, 3},
    {"1d+2", 100, 4},
    {"1.5E1", 15, 5},
    {"25E-1", 2, 5},
    {"35e-1", 4, 5},
    {"1E-400", 0, 6},
    {"0E999999999999999999999", 0, 23},
    {"0.000E5", 0, 7},
    {"1E", 1, 1},  // an exponent letter without digits is not taken
    {"1E+", 1, 1},
    {"1Ex", 1, 1},

    // Type suffixes.
    {"12%", 12, 3},
    {"12 %", 12, 4},
    {"12&", 12, 3},
    {"1.5!", 2, 4},
    {"1.5#", 2, 4},
    {"2.0%", 2, 4},
    {"1.5E1%", 15, 6},
    {"12%%", 12, 3},

    // Hexadecimal and octal.
    {"&H10", 16, 4},
    {"&h1f", 31, 4},
    {"&H1F", 31, 4},
    {"&O17", 15, 4},
    {"&o17", 15, 4},
    {"&17", 15, 3},
    {"  &H10", 16, 6},
    {"&H7FFF", 32767, 6},
    {"&H8000", -32768, 6},
    {"&HFFFF", -1, 6},
    {"&O177777", -1, 8},
    {"&H0000000000001", 1, 15},
    {"&H", 0, 2},
    {"&", 0, 1},
    {"&18", 1, 2},
    {"&H1G", 1, 3},
    {"&H1 F", 1, 3},  // no blanks inside a hexadecimal number
    {"&H10%", 16, 5},
    {"&H7FFF&", 32767, 7},
    {"&HFFFFFFFF&", -1, 11},
};

TEST(NumberSyntaxTest, ConvertsEveryForm) {
  for (const NumberCase& c : kNumbers) {
    SCOPED_TRACE(::testing::Message() << "text \"" << c.text << "\"");
    ParsedNumber parsed = parse_number(c.text);
    EXPECT_EQ(c.value, parsed.value);
    EXPECT_EQ(c.end, parsed.end);
  }
}

struct ErrorCase {
  std::string_view text;
  int error;
};

const ErrorCase kErrors[] = {
    {"40000", kOverflow},
    {"32768", kOverflow},
    {"-32769", kOverflow},
    {"32767.5", kOverflow},  // rounds up to 32768
    {"-32768.6", kOverflow},
    {"1E5", kOverflow},
    {"1E999999999999999999", kOverflow},
    {"99999999999999999999999", kOverflow},
    {"0.00001E10", kOverflow},
    {"&H10000", kOverflow},
    {"&O200000", kOverflow},
    {"&HFFFF&", kOverflow},  // 65535 as a 32-bit value
    {"&H1FFFFFFFF&", kOverflow},
    {"&H10000000000000000000", kOverflow},
    {"1.5%", kTypeMismatch},
    {"0.5%", kTypeMismatch},
    {"1E-1%", kTypeMismatch},
    {"1.5&", kTypeMismatch},
    {"1.5 %", kTypeMismatch},
    {"40000.5%", kTypeMismatch},
};

TEST(NumberSyntaxTest, RaisesOverflowAndTypeMismatch) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(::testing::Message() << "text \"" << c.text << "\"");
    try {
      ParsedNumber parsed = parse_number(c.text);
      ADD_FAILURE() << "read as " << parsed.value;
    } catch (const ProgramError& error) {
      EXPECT_EQ(c.error, error.number());
    }
  }
}

TEST(NumberSyntaxTest, ReadsAVeryLongNumberExactly) {
  // Many digits after the tie: the last one decides.
  std::string text = "2.5" + std::string(5000, '0') + "1";
  EXPECT_EQ(3, parse_number(text).value);
  text.back() = '0';
  EXPECT_EQ(2, parse_number(text).value);
}

}  // namespace
}  // namespace kpg
