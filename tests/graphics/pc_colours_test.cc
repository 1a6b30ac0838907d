// The adapter's colours: the sixteen text colours and the widening of a
// register's 6-bit components.
#include "graphics/pc_colours.h"

#include <gtest/gtest.h>

#include <utility>

namespace kpg {
namespace {

// Bit 0 adds blue, bit 1 green and bit 2 red, 0xAA each, and bit 3 adds 0x55 to all three. Colour
// 6 is the exception: its green is 0x55, not 0xAA. 22 is 16 + 6 and gives the same colour as 6.
TEST(PcColoursTest, TheSixteenTextColours) {
  const std::pair<int, Rgb8> cases[] = {
      {0, {0, 0, 0}},           {1, {0, 0, 0xAA}},        {2, {0, 0xAA, 0}},        {3, {0, 0xAA, 0xAA}},
      {4, {0xAA, 0, 0}},        {5, {0xAA, 0, 0xAA}},     {6, {0xAA, 0x55, 0}},     {7, {0xAA, 0xAA, 0xAA}},
      {8, {0x55, 0x55, 0x55}},  {9, {0x55, 0x55, 0xFF}},  {10, {0x55, 0xFF, 0x55}}, {11, {0x55, 0xFF, 0xFF}},
      {12, {0xFF, 0x55, 0x55}}, {13, {0xFF, 0x55, 0xFF}}, {14, {0xFF, 0xFF, 0x55}}, {15, {0xFF, 0xFF, 0xFF}},
      {16 + 6, {0xAA, 0x55, 0}},  // bits above the fourth are ignored
  };
  for (const auto& [colour, rgb] : cases) EXPECT_EQ(rgb, text_colour(colour)) << colour;
}

TEST(PcColoursTest, SixBitComponentsWidenToEightBits) {
  struct Case {
    std::uint8_t six_bits;
    std::uint8_t eight_bits;
  };
  // The results equal v * 4 + v / 16, rounded down: 42 gives 168 + 2 = 170, and 63 gives 252 + 3 =
  // 255, so full brightness stays full.
  const Case cases[] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
  for (const Case& c : cases) {
    const Rgb8 got = register_colour({c.six_bits, 0, 0});
    EXPECT_EQ(c.eight_bits, got.red) << "component " << int{c.six_bits};
    EXPECT_EQ(c.eight_bits, register_colour({0, c.six_bits, 0}).green);
    EXPECT_EQ(c.eight_bits, register_colour({0, 0, c.six_bits}).blue);
  }
}

}  // namespace
}  // namespace kpg
