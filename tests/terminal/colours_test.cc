// The PC's sixteen text colours on terminals of 2^24, 256, 16 and 8 colours.
#include "host/terminal/colours.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace kpg {
namespace {

// Colour 6, AA5500, takes cube levels 3, 1 and 0: 16 + 3 * 36 + 1 * 6 + 0 = 130. Colour 7, AAAAAA,
// is 6 in all from grey 168 (entry 248) but 15 from the cube's 175, so it goes to the ramp.
TEST(Colours, NearestOf256) {
  // The cube's levels 0, 95, 135, 175, 215, 255 and the grey ramp 8..238:
  // AA is nearest 175 (cube level 3) or grey 168, 55 nearest 95 or grey 88.
  const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  std::set<int> used;
  for (int colour = 0; colour < 16; ++colour) {
    TerminalColour chosen = foreground_colour(colour, ColourDepth::k256);
    EXPECT_EQ((TerminalColour{expected[colour], false}), chosen) << colour;
    used.insert(chosen.index);
    Rgb8 want = text_colour(colour), got = xterm256_rgb(chosen.index);
    // The largest sum among the expected entries is 20, for colours 9, 10 and 12, whose two
    // channels of 85 each become 95.
    EXPECT_LE(std::abs(want.red - got.red) + std::abs(want.green - got.green) + std::abs(want.blue - got.blue), 30)
        << colour;
  }
  // Two PC colours sharing an entry would make text in one unreadable on a background of the
  // other.
  EXPECT_EQ(16u, used.size());
  for (int colour = 0; colour < 8; ++colour)
    EXPECT_EQ(foreground_colour(colour, ColourDepth::k256), background_colour(colour, ColourDepth::k256));
}

// Entries of the 256-colour table as xterm documents them.
TEST(Colours, The256Table) {
  // A cube entry is 16 + 36 * red + 6 * green + blue in levels, so 67 = 16 + 36 + 12 + 3 has
  // levels 1, 2 and 3. Greys rise by 10 from 8 at entry 232, so 244 is 128.
  const std::pair<int, Rgb8> cases[] = {
      {16, {0, 0, 0}},          {21, {0, 0, 0xFF}},       {46, {0, 0xFF, 0}},       {67, {0x5F, 0x87, 0xAF}},
      {196, {0xFF, 0, 0}},      {231, {0xFF, 0xFF, 0xFF}}, {232, {8, 8, 8}},        {244, {0x80, 0x80, 0x80}},
      {255, {0xEE, 0xEE, 0xEE}},
  };
  for (const auto& [index, rgb] : cases) EXPECT_EQ(rgb, xterm256_rgb(index)) << index;
  EXPECT_EQ(196, nearest_xterm256({0xFF, 0, 0}));
  EXPECT_EQ(67, nearest_xterm256({0x60, 0x88, 0xB0}));
}

TEST(Colours, NearestPcColour) {
  struct Case {
    Rgb8 rgb;
    // Only the first `count` colours are candidates: FF6060 is nearest to 12 (FF5555) among 16,
    // but among 8 it falls to 6 (AA5500), whose green is closer than that of 4 (AA0000).
    int count, expected;
  };
  const Case cases[] = {
      {{0xFF, 0, 0}, 16, 4},  {{0xFF, 0x60, 0x60}, 16, 12}, {{0xFF, 0x60, 0x60}, 8, 6},
      {{0xF0, 0xF0, 0xF0}, 16, 15}, {{0xF0, 0xF0, 0xF0}, 8, 7}, {{0x20, 0x40, 0xC0}, 16, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, nearest_pc_colour(c.rgb, c.count)) << c.count;
}

// The PC has blue in bit 0 and red in bit 2, ANSI the reverse, so those two bits swap while green
// and brightness stay: 3 becomes 6, and 9 becomes 12.
TEST(Colours, SixteenInAnsiOrder) {
  const std::pair<int, int> cases[] = {
      {0, 0}, {1, 4}, {2, 2}, {3, 6}, {4, 1}, {5, 5}, {6, 3}, {7, 7},
      {8, 8}, {9, 12}, {10, 10}, {11, 14}, {12, 9}, {13, 13}, {14, 11}, {15, 15},
  };
  for (auto [pc, ansi] : cases) {
    EXPECT_EQ((TerminalColour{ansi, false}), foreground_colour(pc, ColourDepth::k16)) << pc;
    if (pc < 8) {
      EXPECT_EQ((TerminalColour{ansi, false}), background_colour(pc, ColourDepth::k16)) << pc;
    }
  }
}

// Bold stands for the brightness bit: 9 is PC blue 1 plus 8, hence ANSI 4 with bold.
TEST(Colours, EightWithBoldForBrightForegrounds) {
  const std::pair<int, TerminalColour> cases[] = {
      {1, {4, false}}, {6, {3, false}}, {7, {7, false}}, {8, {0, true}},
      {9, {4, true}},  {12, {1, true}}, {14, {3, true}}, {15, {7, true}},
  };
  for (const auto& [pc, colour] : cases) EXPECT_EQ(colour, foreground_colour(pc, ColourDepth::k8)) << pc;
  EXPECT_EQ((TerminalColour{3, false}), background_colour(6, ColourDepth::k8));
  EXPECT_EQ((TerminalColour{6, false}), background_colour(3, ColourDepth::k8));
}

TEST(Colours, DirectColourIsThePcRgb) {
  EXPECT_EQ((TerminalColour{0xAA5500, false}), foreground_colour(6, ColourDepth::kDirect));
  EXPECT_EQ((TerminalColour{0x5555FF, false}), foreground_colour(9, ColourDepth::kDirect));
  // Numbers below 8 would be the theme's ANSI colours: black is next to black.
  int black = background_colour(0, ColourDepth::kDirect).index;
  EXPECT_GE(black, 8);
  // Together with the lower bound this lets only 8 pass, the smallest blue that is not an ANSI
  // number.
  EXPECT_LE(black, 0x000008);
}

TEST(Colours, DepthFromTheColourCount) {
  // A count between two depths takes the lower one, so 88 colours are used as 16; zero and
  // negative counts mean no colour.
  const std::pair<int, ColourDepth> cases[] = {
      {1 << 24, ColourDepth::kDirect}, {256, ColourDepth::k256}, {88, ColourDepth::k16},
      {16, ColourDepth::k16},          {8, ColourDepth::k8},     {0, ColourDepth::kNone},
      {-1, ColourDepth::kNone},
  };
  for (auto [count, depth] : cases) EXPECT_EQ(depth, colour_depth(count)) << count;
}

}  // namespace
}  // namespace kpg
