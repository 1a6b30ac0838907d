// The PC character set on a terminal that cannot show Unicode.
#include "host/terminal/cp437.h"

#include <gtest/gtest.h>

namespace kpg {
namespace {

// Arrows, blocks and lines become look-alikes and accented letters lose their accents; codes 0 and
// 255 are blank, and 3 shows the '?' fallback.
TEST(Cp437, AsciiStandIns) {
  const std::pair<int, char> cases[] = {
      {16, '>'},   {17, '<'},   {30, '^'},   {31, 'v'},   {0xDB, '#'}, {0xB1, '#'},
      {0xDC, '#'}, {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'}, {0xC9, '+'},
      {0xC5, '+'}, {0xD9, '+'}, {0x82, 'e'}, {0x9A, 'U'}, {'A', 'A'},  {'{', '{'},
      {0, ' '},    {255, ' '},  {3, '?'},    {0xF4, '?'},
  };
  for (auto [code, ascii] : cases) EXPECT_EQ(ascii, cp437_to_ascii(static_cast<std::uint8_t>(code))) << code;
  // Each code must give a printable character, since a control byte could move the cursor or start
  // an escape sequence.
  for (int code = 0; code < 256; ++code) {
    char c = cp437_to_ascii(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= 32 && c < 127) << code;
  }
}

}  // namespace
}  // namespace kpg
