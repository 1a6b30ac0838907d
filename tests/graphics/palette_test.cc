/*
 * Checks the 256 colour registers: the table that a reset loads, single changes through
 * set_palette, and byte by byte writes through the DAC calls. Components run from 0 to 63. The
 * default table is read without a screen, while the other tests each get a new screen from the
 * fixture. A DAC write names a register first and then sends red, green and blue; the register
 * changes with the third byte, and the index moves on by itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <tuple>

#include "graphics/graphics_screen.h"
#include "tests/support/error_of.h"

namespace kpg {
namespace {

using testing::error_of;

// Tuples compare and sort, which the set of seen colours below needs.
std::tuple<int, int, int> rgb(const Rgb6& c) { return {c.red, c.green, c.blue}; }

TEST(DefaultPaletteTest, SpotChecks) {
  const auto& registers = GraphicsScreen::default_registers();
  struct Case {
    int index;
    std::tuple<int, int, int> colour;
  } cases[] = {
      {0, {0, 0, 0}},     {1, {0, 0, 42}},    {2, {0, 42, 0}},    {4, {42, 0, 0}},
      {6, {42, 21, 0}},   {7, {42, 42, 42}},  {8, {21, 21, 21}},  {9, {21, 21, 63}},
      {14, {63, 63, 21}}, {15, {63, 63, 63}}, {16, {0, 0, 0}},    {31, {63, 63, 63}},
      {32, {0, 0, 63}},   {36, {63, 0, 63}},  {40, {63, 0, 0}},   {44, {63, 63, 0}},
      {48, {0, 63, 0}},   {52, {0, 63, 63}},
  };
  for (const Case& c : cases) EXPECT_EQ(rgb(registers[static_cast<std::size_t>(c.index)]), c.colour) << c.index;
  // The nine blocks of 24 colours that start at 32 end at 247; the last eight registers are black.
  for (int i = 248; i < 256; ++i) EXPECT_EQ(rgb(registers[static_cast<std::size_t>(i)]), std::make_tuple(0, 0, 0)) << i;
}

TEST(DefaultPaletteTest, GreyRampClimbsFromBlackToWhite) {
  const auto& registers = GraphicsScreen::default_registers();
  for (int i = 16; i < 32; ++i) {
    const Rgb6& c = registers[static_cast<std::size_t>(i)];
    EXPECT_TRUE(c.red == c.green && c.green == c.blue) << i;
    // Register 16 is left out because the one before it, 15, is white and not part of the ramp.
    if (i > 16) {
      EXPECT_GT(c.red, registers[static_cast<std::size_t>(i - 1)].red) << i;
    }
  }
}

TEST(DefaultPaletteTest, HueBlocksAreDistinctColoursOfTheirBrightness) {
  const auto& registers = GraphicsScreen::default_registers();
  // Shared by all nine blocks, so a colour may not return in another block either.
  std::set<std::tuple<int, int, int>> seen;
  for (int block = 0; block < 9; ++block) {
    // Three blocks share a brightness: 0 to 2 peak at 63, 3 to 5 at 32, 6 to 8 at 16. Index 133,
    // for example, is block 4, step 5, and must peak at 32.
    const int expected_high = (block / 3 == 0) ? 63 : (block / 3 == 1) ? 32 : 16;
    for (int step = 0; step < 24; ++step) {
      const int index = 32 + 24 * block + step;
      const Rgb6& c = registers[static_cast<std::size_t>(index)];
      const int high = std::max({c.red, c.green, c.blue});
      const int low = std::min({c.red, c.green, c.blue});
      EXPECT_EQ(high, expected_high) << index;
      EXPECT_LT(low, high) << index << " is grey";
      EXPECT_TRUE(seen.insert(rgb(c)).second) << index << " repeats a colour";
    }
  }
  // The saturations of a brightness are told apart by the weakest
  // component: full colour at 0, paler ones above it.
  EXPECT_EQ(std::min({registers[32].red, registers[32].green, registers[32].blue}), 0);
  // Register 32 is pure blue, so red is one of its weakest components. Registers 56 and 80 are the
  // same step in the next two blocks, each paler than the one before.
  EXPECT_GT(registers[32 + 24].red, 0);
  EXPECT_GT(registers[32 + 48].red, registers[32 + 24].red);
}

class PaletteTest : public ::testing::Test {
 protected:
  // The screen holds 64 KB of pixels: keep it off the stack.
  std::unique_ptr<GraphicsScreen> screen_ = std::make_unique<GraphicsScreen>();
  const Rgb6& reg(int i) const { return screen_->registers()[static_cast<std::size_t>(i)]; }
};

TEST_F(PaletteTest, ResetLoadsTheDefaults) {
  screen_->set_palette(3, 63);
  screen_->set_color(200);
  screen_->set_pixel(5, 5, 9);
  screen_->reset();
  EXPECT_EQ(screen_->registers(), GraphicsScreen::default_registers());
  EXPECT_EQ(screen_->foreground(), 15);
  EXPECT_EQ(screen_->pixel(5, 5), 0);
  EXPECT_EQ(screen_->text_row(), 1);
  EXPECT_EQ(screen_->text_column(), 1);
}

TEST_F(PaletteTest, SetPaletteValidatesTheColourValue) {
  // The value packs red in the low byte, green in the next and blue in the third, each at most 63;
  // anything above the third byte is refused. Register 255 is black after a reset, so black after
  // an error means unchanged. -1 is accepted but changes nothing, not even the generation.
  struct Case {
    int attribute;
    std::int32_t value;
    int error;
    std::tuple<int, int, int> register_after;
  } cases[] = {
      {255, 63, 0, {63, 0, 0}},
      {255, 63 * 256, 0, {0, 63, 0}},
      {255, 63 * 65536, 0, {0, 0, 63}},
      {255, 0x3F3F3F, 0, {63, 63, 63}},
      {255, 64, 5, {0, 0, 0}},
      {255, 64 * 256, 5, {0, 0, 0}},
      {255, 64 * 65536, 5, {0, 0, 0}},
      {255, 0x01000000, 5, {0, 0, 0}},
      {255, -2, 5, {0, 0, 0}},
      {255, -1, 0, {0, 0, 0}},
      {256 + 255, 21, 0, {21, 0, 0}},  // the attribute's low 8 bits
  };
  for (const Case& c : cases) {
    screen_->reset();
    const auto before = screen_->generation();
    EXPECT_EQ(error_of([&] { screen_->set_palette(c.attribute, c.value); }), c.error) << c.value;
    EXPECT_EQ(rgb(reg(255)), c.register_after) << c.value;
    EXPECT_EQ(screen_->generation() > before, c.value != -1 && c.error == 0) << c.value;
  }
}

TEST_F(PaletteTest, SetPaletteMinusOneKeepsAnEarlierColour) {
  // The table above cannot tell "kept" from "set to black" for -1, as its register starts out
  // black. Here it is red first.
  screen_->set_palette(255, 63);
  screen_->set_palette(255, -1);
  EXPECT_EQ(rgb(reg(255)), std::make_tuple(63, 0, 0));
}

TEST_F(PaletteTest, SetColorTakesAttributesOnly) {
  // Unlike the attribute of set_palette, 256 is refused and not cut to 8 bits. The 15 after an
  // error is the foreground from the reset.
  struct Case {
    int foreground, error, after;
  } cases[] = {{0, 0, 0}, {255, 0, 255}, {256, 5, 15}, {-1, 5, 15}};
  for (const Case& c : cases) {
    screen_->reset();
    EXPECT_EQ(error_of([&] { screen_->set_color(c.foreground); }), c.error) << c.foreground;
    EXPECT_EQ(screen_->foreground(), c.after) << c.foreground;
  }
}

TEST_F(PaletteTest, DataWritesSetRegistersInOrderAndWrapToZero) {
  screen_->dac_write_index(0);
  // 768 bytes are three for each of the 256 registers. The remainder keeps values below 64, so the
  // cut to six bits plays no part here.
  for (int i = 0; i < 768; ++i) screen_->dac_write_data(static_cast<std::uint8_t>((i * 7) % 64));
  for (int r = 0; r < 256; ++r) {
    const auto expected = std::make_tuple((3 * r * 7) % 64, ((3 * r + 1) * 7) % 64, ((3 * r + 2) * 7) % 64);
    ASSERT_EQ(rgb(reg(r)), expected) << r;
  }
  // No new index is written: the index must have come round to 0 on its own.
  screen_->dac_write_data(1);
  screen_->dac_write_data(2);
  screen_->dac_write_data(3);
  EXPECT_EQ(rgb(reg(0)), std::make_tuple(1, 2, 3));
  EXPECT_EQ(rgb(reg(1)), std::make_tuple(21, 28, 35));  // untouched by the 769th to 771st writes
}

TEST_F(PaletteTest, DataWritesKeepTheLowSixBits) {
  // What a palette file's 16-bit values become once their low byte is sent.
  struct Case {
    // Only the low six bits count: 100 is 64 + 36 and keeps 36, and -1 is sent as 255 and keeps
    // 63.
    int value, kept;
  } cases[] = {{64, 0}, {100, 36}, {-1, 63}, {63, 63}, {255, 63}, {0, 0}};
  for (const Case& c : cases) {
    // Needed in each case, because three data bytes move the index on to 10.
    screen_->dac_write_index(9);
    for (int i = 0; i < 3; ++i) screen_->dac_write_data(static_cast<std::uint8_t>(c.value & 0xFF));
    EXPECT_EQ(rgb(reg(9)), std::make_tuple(c.kept, c.kept, c.kept)) << c.value;
  }
}

TEST_F(PaletteTest, RegisterChangesOnlyWhenBlueArrives) {
  // A copy, so the writes below cannot change it.
  const Rgb6 before = reg(4);
  const auto generation = screen_->generation();
  screen_->dac_write_index(4);
  screen_->dac_write_data(10);
  screen_->dac_write_data(20);
  EXPECT_EQ(reg(4), before);
  EXPECT_EQ(screen_->generation(), generation);
  screen_->dac_write_data(30);
  EXPECT_EQ(rgb(reg(4)), std::make_tuple(10, 20, 30));
  EXPECT_GT(screen_->generation(), generation);
}

TEST_F(PaletteTest, IndexWriteStartsANewRegister) {
  screen_->dac_write_index(4);
  screen_->dac_write_data(10);
  screen_->dac_write_data(20);
  screen_->dac_write_index(5);  // red and green for 4 are dropped
  // Counts as red again, although the previous register was left after green.
  screen_->dac_write_data(1);
  screen_->dac_write_data(2);
  screen_->dac_write_data(3);
  EXPECT_EQ(reg(4), GraphicsScreen::default_registers()[4]);
  EXPECT_EQ(rgb(reg(5)), std::make_tuple(1, 2, 3));
}

TEST_F(PaletteTest, IndexWrapsFrom255) {
  screen_->dac_write_index(255);
  // The first three bytes fill register 255, the next three register 0.
  for (int v : {1, 2, 3, 4, 5, 6}) screen_->dac_write_data(static_cast<std::uint8_t>(v));
  EXPECT_EQ(rgb(reg(255)), std::make_tuple(1, 2, 3));
  EXPECT_EQ(rgb(reg(0)), std::make_tuple(4, 5, 6));
}

}  // namespace
}  // namespace kpg
