#include <gtest/gtest.h>

#include "host/window/window_frame.h"

namespace kpg {
namespace {

TEST(ShownAreaTest, WholeMultiplesInFourThirdsCentred) {
  struct Case {
    int image_width, window_width, window_height;
    PixelRect area;
  };
  const Case cases[] = {
      {720, 720, 540, {0, 0, 720, 540}},      // 25 rows at one multiple
      {640, 720, 540, {40, 30, 640, 480}},    // 43 rows in the same window
      {320, 720, 540, {40, 30, 640, 480}},    // the map, two multiples
      {320, 640, 480, {0, 0, 640, 480}},
      {720, 1920, 1080, {240, 0, 1440, 1080}},
      {640, 1920, 1080, {320, 60, 1280, 960}},
      {720, 1439, 1080, {359, 270, 720, 540}},  // one pixel short of two multiples
      {720, 3000, 600, {1140, 30, 720, 540}},   // a wide window: the height decides
      {720, 500, 400, {0, 12, 500, 375}},       // too small for one multiple: the largest 4:3 that fits
      {640, 0, 480, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.area, shown_area(c.image_width, c.window_width, c.window_height))
        << c.image_width << " dots in " << c.window_width << " x " << c.window_height;
}

// A picture whose every pixel tells where it came from.
ScreenImage numbered_image(int width, int height) {
  ScreenImage image;
  image.resize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.set(x, y, static_cast<std::uint32_t>(y << 12 | x));
  return image;
}

TEST(WindowFrameTest, EachWindowPixelShowsTheNearestPictureDot) {
  // 640 x 350 in 720 x 540: area 640 x 480 at (40, 30); lines stretch by 480/350.
  const ScreenImage image = numbered_image(640, 350);
  WindowFrame frame;
  frame.resize(720, 540);
  frame.show_all(image);
  for (int y = 0; y < 540; ++y) {
    for (int x = 0; x < 720; ++x) {
      const std::uint32_t got = frame.pixel(x, y);
      const bool inside = x >= 40 && x < 680 && y >= 30 && y < 510;
      if (!inside) {
        ASSERT_EQ(0u, got) << "border at " << x << ", " << y;
        continue;
      }
      const int line = (y - 30) * 350 / 480;
      ASSERT_EQ(static_cast<std::uint32_t>(line << 12 | (x - 40)), got) << x << ", " << y;
    }
  }
}

TEST(WindowFrameTest, ChangedPartRepaintsOnlyItsPixels) {
  ScreenImage image = numbered_image(720, 400);
  WindowFrame frame;
  frame.resize(1440, 1080);
  frame.show_all(image);
  // One 9 x 16 cell at row 2, column 22 changes.
  for (int y = 16; y < 32; ++y)
    for (int x = 189; x < 198; ++x) image.set(x, y, 0xFFFFFF);
  const PixelRect out = frame.show(image, {189, 16, 9, 16});
  // Columns double; lines stretch by 1080/400 = 2.7: line 16 starts at window row ceil(43.2).
  EXPECT_EQ((PixelRect{378, 44, 18, 43}), out);
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1440; ++x) {
      const bool changed = x >= out.x && x < out.x + out.width && y >= out.y && y < out.y + out.height;
      if (changed) ASSERT_EQ(0xFFFFFFu, frame.pixel(x, y)) << x << ", " << y;
      else ASSERT_NE(0xFFFFFFu, frame.pixel(x, y)) << x << ", " << y;
    }
  }
}

TEST(WindowFrameTest, NewPictureSizeRepaintsTheWholeWindow) {
  WindowFrame frame;
  frame.resize(720, 540);
  frame.show_all(numbered_image(720, 400));
  EXPECT_EQ((PixelRect{0, 0, 720, 540}), frame.show(numbered_image(640, 350), {0, 0, 8, 8}));
  EXPECT_EQ(0u, frame.pixel(10, 10)) << "the wider picture's pixels are gone from the new border";
  EXPECT_EQ((PixelRect{40, 30, 640, 480}), frame.area());
}

}  // namespace
}  // namespace kpg
