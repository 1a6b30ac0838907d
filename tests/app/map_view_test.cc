// The map view: the dot, the message for a park off the map, the files it
// reads, and the list it returns to.
#include <gtest/gtest.h>

#include "tests/support/scenario.h"

namespace kpg {
namespace {

using testing::Scenario;

constexpr std::uint8_t kPicture = 7;  // every pixel of the test picture

/// A palette of 768 values and a full-screen picture of one attribute.
void write_map(Scenario& run) {
  // The values run from 0 to 63 and start over, so register n gets 3n, 3n + 1 and 3n + 2 modulo
  // 64. Register 21 takes values 63, 64 and 65, which are written as 63, 0 and 1.
  std::string palette;
  for (int i = 0; i < 768; ++i) palette += std::to_string(i % 64) + "\r\n";
  run.write(kPaletteFile, palette);
  // Mark FDh, segment A000h, offset 0, length 64000, little-endian.
  std::string picture{'\xFD', '\x00', '\xA0', '\x00', '\x00', '\x00', '\xFA'};
  // 64000 is 320 x 200, one byte for each pixel, and has to agree with the length in the header
  // bytes above.
  picture += std::string(64000, static_cast<char>(kPicture));
  run.write(kPictureFile, picture);
}

/// The title key, Enter on the first park, M, `after` on the map, then Esc.
void open_map(Scenario& run, std::int16_t x, std::int16_t y, std::string_view after = "q") {
  // Keys are counted from 0: the title key is 0, Enter 1 and M 2, so the first key of `after` is
  // key 3 and frame_at_key(3) is the screen it answered. With an empty `after`, key 3 is the Esc.
  run.write_parks({{"Map Park", 1, 1, x, y}, {"Second Park", 1, 1, 50, 50}});
  run.host.type("x<ret>m");
  run.host.type(after);
  run.host.type("<esc>");
  run.run();
}

// Counts the pixels of attribute 255, which the dot is drawn in. The test picture holds only
// kPicture, so none of its own pixels can add to the count.
int dot_pixels(const HeadlessHost::Frame& frame) {
  int count = 0;
  for (std::uint8_t pixel : frame.pixels) count += pixel == 255;
  return count;
}

TEST(MapView, TheDotIsTwentyOnePixelsInItsBoxWithTheCornersKept) {
  Scenario run;
  write_map(run);
  open_map(run, 100, 50);
  const auto& map = run.host.frame_at_key(3);
  ASSERT_EQ(map.mode, kGraphicsMode);
  // The palette file gives register 255 the values 61, 62 and 63 (765 to 767 modulo 64). Pure red
  // here shows that the register is set again after the file is read.
  EXPECT_EQ(map.registers[255], (Rgb6{63, 0, 0}));
  EXPECT_EQ(map.registers[0], (Rgb6{0, 1, 2}));
  EXPECT_EQ(map.registers[21], (Rgb6{63, 0, 1})) << "the palette file's values as they came";
  // The park's x and y are the top left corner of the dot's 5 by 5 box, not its centre, which is
  // (102, 52) here.
  auto at = [&](int dx, int dy) { return map.pixels[static_cast<std::size_t>((50 + dy) * 320 + 100 + dx)]; };
  for (int dy = 0; dy < 5; ++dy) {
    for (int dx = 0; dx < 5; ++dx) {
      bool corner = (dx == 0 || dx == 4) && (dy == 0 || dy == 4);
      EXPECT_EQ(at(dx, dy), corner ? kPicture : 255) << dx << "," << dy;
    }
  }
  EXPECT_EQ(dot_pixels(map), 21);

  // Before the palette was read the status text was shown in bright red
  // in the top eight pixel rows, 25 cells wide.
  const HeadlessHost::Frame* status = nullptr;
  // Keeps the first graphics frame only, because the picture later covers the status text.
  for (const auto& frame : run.host.frames())
    if (frame.mode == kGraphicsMode && !status) status = &frame;
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->registers[255], (Rgb6{63, 0, 0}));
  // `lit` counts inside the 25 cells of 8 pixels, which are 200 columns by 8 rows; `outside`
  // counts everywhere else and must stay 0.
  int lit = 0, outside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool on = status->pixels[static_cast<std::size_t>(y * 320 + x)] == 255;
      (y < 8 && x < 200 ? lit : outside) += on;
    }
  EXPECT_GT(lit, 0);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(map.pixels[0], kPicture) << "the picture covers the status text";
}

// The box is clipped at the screen's edge. At (317, 100) columns 317 to 319 remain, with 3 + 5 + 5
// = 13 pixels. At (-3, -3) the circle leaves just (1, 0) and (0, 1).
TEST(MapView, PositionsWithOneZeroOrNegativeStillDrawADot) {
  struct Case {
    std::int16_t x, y;
    int pixels;
  };
  // (-3, -3): the centre (-1, -1) is off the screen, so nothing is filled
  // and only the circle's pixels on the screen remain.
  for (auto [x, y, pixels] : {Case{0, 5, 21}, Case{5, 0, 21}, Case{-3, -3, 2}, Case{317, 100, 13}}) {
    Scenario run;
    write_map(run);
    open_map(run, x, y);
    const auto& map = run.host.frame_at_key(3);
    ASSERT_EQ(map.mode, kGraphicsMode) << x << "," << y;
    EXPECT_EQ(dot_pixels(map), pixels) << x << "," << y;
  }
}

TEST(MapView, AfterTheMapTheListIsRedrawnWithThePointerOnTheFirstParkAndNoTone) {
  Scenario run;
  write_map(run);
  run.write_parks({{"Map Park", 1, 1, 10, 10}, {"Second Park", 1, 1, 50, 50}});
  run.host.type("x<down><ret>M");
  run.host.type("q");
  run.host.type("<esc>");
  run.run();
  // Key 4 is the q on the map and key 5 the Esc in the list. The Down's own tone sounded before
  // both, so equal counts mean silence in between.
  EXPECT_EQ(run.host.tones_at_key(5), run.host.tones_at_key(4)) << "no tone on the way back";
  const auto& list = run.host.frame_at_key(5);
  EXPECT_EQ(list.mode, kTextMode);
  EXPECT_EQ(list.rows, 43);
  EXPECT_EQ(list.row_text(1), "\x10Map Park");
  EXPECT_EQ(list.row_text(2), " Second Park");
  EXPECT_EQ(list.cursor.start_line, 7) << "the underline shape is stored again";
  EXPECT_FALSE(list.cursor.visible);
}

// Only a position with both values 0 gives the message; one zero alone still draws a dot, as
// tested above. No map files are written, so the message has to come before either file is opened.
TEST(MapView, AParkInCaldorenShowsAMessageForThreeSeconds) {
  Scenario run;
  open_map(run, 0, 0, "");
  bool shown = false;
  Micros shown_at{};
  for (const auto& frame : run.host.frames()) {
    if (frame.rows == 43 && frame.row_text(1) == "Park is located in Caldoren.") {
      shown = true;
      shown_at = frame.at;
      EXPECT_EQ(frame.cell(1, 1).attribute, 0x8F);
    }
  }
  ASSERT_TRUE(shown);
  // 55 ticks of the PC timer, at about 18.2 a second, are about 3.02 seconds. Key 3 is the Esc,
  // answered once the list waits again.
  EXPECT_EQ(run.host.key_times()[3] - shown_at, ticks_to_micros(55));
  EXPECT_EQ(run.host.frame_at_key(3).row_text(1), "\x10Map Park");
}

TEST(MapView, AKeyEndsTheMessageEarlyAndIsDiscardedByTheRedraw) {
  Scenario run;
  run.write_parks({{"Map Park", 1, 1, 0, 0}});
  run.host.type("x<ret>m");
  // One second after M falls well inside the three seconds of the message.
  run.host.type_after(Micros(1'000'000), "<down>");
  run.host.type("<esc>");
  run.run();
  EXPECT_EQ(run.host.key_times()[4] - run.host.key_times()[3], Micros(0)) << "the list waited at once";
  // A Down that reached the list would move the pointer to place 2 and sound its tone.
  EXPECT_TRUE(run.host.tones().empty()) << "the Down key had no effect";
  EXPECT_EQ(run.host.key_times()[3], run.host.key_times()[2] + Micros(1'000'000));
}

TEST(MapView, MissingOrShortMapFilesEndTheRunWithLineOne) {
  struct Case {
    bool palette, picture;
    std::string palette_text;
    std::string error;
  };
  const Case cases[] = {
      {false, true, "", "File not found in line 1 "},
      {true, true, "1,2,3\r\n", "Input past end of file in line 1 "},
      {true, false, std::string(), "File not found in line 1 "},
      {true, true, "99999\r\n", "Overflow in line 1 "},
  };
  for (const Case& c : cases) {
    Scenario run;
    // Both files are written first, then each case removes or replaces what it needs, so only the
    // named fault is present. "1,2,3" supplies three of the 768 values.
    write_map(run);
    if (!c.palette) std::filesystem::remove(run.folder() / kPaletteFile);
    if (!c.palette_text.empty()) run.write(kPaletteFile, c.palette_text);
    if (!c.picture) std::filesystem::remove(run.folder() / kPictureFile);
    run.write_parks({{"Map Park", 1, 1, 10, 10}});
    run.host.type("x<ret>m");
    run.host.type("y");
    ProgramEnd end = run.run();
    EXPECT_TRUE(end.message.starts_with(c.error)) << end.message;
    EXPECT_EQ(run.host.last_frame().mode, kTextMode) << "the display is set back";
    EXPECT_EQ(run.host.last_frame().rows, 25);
  }
}

}  // namespace
}  // namespace kpg
