#include <gtest/gtest.h>

#include <vector>

#include "host/window/window_frame.h"

namespace kpg {
namespace {

TEST(ShownAreaTest, WholePixelsADotAndALineNearestFourThirdsCentred) {
  struct Case {
    int image_width, image_height, window_width, window_height;
    PixelRect area;
  };
  const Case cases[] = {
      // The default window: one multiple across; 1.35 and 1.37 rows a line round to 1, the map's 2.4 to 2.
      {720, 400, 720, 540, {0, 70, 720, 400}},
      {640, 350, 720, 540, {40, 95, 640, 350}},
      {320, 200, 720, 540, {40, 70, 640, 400}},
      {720, 400, 1280, 1024, {280, 312, 720, 400}},
      {640, 350, 1280, 1024, {0, 162, 1280, 700}},  // 2.74 rounds to 3, but 1050 rows do not fit
      {320, 200, 1280, 1024, {0, 12, 1280, 1000}},  // 4 across, 4.8 rounds to 5 down
      {720, 400, 1920, 1080, {240, 140, 1440, 800}},  // 2.7 rounds to 3, but 1200 rows do not fit
      {640, 350, 1920, 1080, {320, 15, 1280, 1050}},
      {320, 200, 1920, 1080, {320, 40, 1280, 1000}},
      {720, 400, 2560, 1440, {560, 120, 1440, 1200}},
      {640, 350, 2560, 1440, {320, 20, 1920, 1400}},  // 3 across, 4.11 down
      {320, 200, 2560, 1440, {320, 20, 1920, 1400}},  // 6 across, 7.2 down
      {720, 400, 7200, 5600, {0, 0, 7200, 5600}},     // 10 across, 13.5 rounds up to 14
      {720, 400, 1439, 1080, {359, 340, 720, 400}},   // one pixel short of two multiples
      {720, 400, 3000, 600, {1140, 100, 720, 400}},   // a wide window: the height decides the multiple
      // 640 x 480: the 25-row screen at one multiple, its 80 outer dots
      // and no line cut; the others whole.
      {720, 400, 640, 480, {-40, 40, 720, 400}},
      {640, 350, 640, 480, {0, 65, 640, 350}},
      {320, 200, 640, 480, {0, 40, 640, 400}},
      {720, 400, 640, 350, {-40, -25, 720, 400}},     // the smallest window that clips rather than scales
      {720, 400, 639, 480, {0, 0, 639, 479}},         // smaller still: the largest 4:3 that fits
      {720, 400, 500, 400, {0, 12, 500, 375}},        // too small for one multiple: the largest 4:3 that fits
      {100, 200, 100, 150, {0, 37, 100, 75}},         // fewer rows than lines: likewise
      {640, 350, 0, 480, {}},
      {640, 0, 720, 540, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.area, shown_area(c.image_width, c.image_height, c.window_width, c.window_height))
        << c.image_width << " x " << c.image_height << " in " << c.window_width << " x " << c.window_height;
}

// A picture whose every pixel tells where it came from.
ScreenImage numbered_image(int width, int height) {
  ScreenImage image;
  image.resize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.set(x, y, static_cast<std::uint32_t>(y << 12 | x));
  return image;
}

TEST(WindowFrameTest, EveryLineTakesTheSameRowsAndEveryDotTheSameColumns) {
  struct Case {
    int window_width, window_height;
  };
  const Case windows[] = {{720, 540}, {1280, 1024}, {1920, 1080}, {1439, 1080}, {1000, 700}, {640, 480}, {640, 350}};
  const ScreenImage pictures[] = {numbered_image(720, 400), numbered_image(640, 350), numbered_image(320, 200)};
  for (const Case& c : windows) {
    for (const ScreenImage& image : pictures) {
      SCOPED_TRACE(std::to_string(image.width()) + " x " + std::to_string(image.height()) + " in " +
                   std::to_string(c.window_width) + " x " + std::to_string(c.window_height));
      WindowFrame frame;
      frame.resize(c.window_width, c.window_height);
      frame.show_all(image);
      const PixelRect area = frame.area();
      ASSERT_EQ(area, shown_area(image.width(), image.height(), c.window_width, c.window_height));
      const int across = area.width / image.width(), down = area.height / image.height();
      ASSERT_GE(across, 1);
      ASSERT_GE(down, 1);
      ASSERT_EQ(across * image.width(), area.width);
      ASSERT_EQ(down * image.height(), area.height);
      EXPECT_EQ((c.window_width - area.width) / 2, area.x);
      EXPECT_EQ((c.window_height - area.height) / 2, area.y);
      for (int line = 0; line < image.height(); ++line)
        ASSERT_EQ(std::make_pair(area.y + line * down, area.y + (line + 1) * down), frame.rows_of_line(line))
            << "line " << line;
      for (int dot = 0; dot < image.width(); ++dot)
        ASSERT_EQ(std::make_pair(area.x + dot * across, area.x + (dot + 1) * across), frame.columns_of_dot(dot))
            << "dot " << dot;
      for (int y = 0; y < c.window_height; ++y) {
        for (int x = 0; x < c.window_width; ++x) {
          const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
          const std::uint32_t wanted =
              inside ? static_cast<std::uint32_t>((y - area.y) / down << 12 | (x - area.x) / across) : 0u;
          ASSERT_EQ(wanted, frame.pixel(x, y)) << x << ", " << y;
        }
      }
    }
  }
}

TEST(WindowFrameTest, TooSmallForOneMultipleEachPixelShowsTheNearestDot) {
  // 720 x 400 in 500 x 400: area 500 x 375 at (0, 12).
  WindowFrame frame;
  frame.resize(500, 400);
  frame.show_all(numbered_image(720, 400));
  ASSERT_EQ((PixelRect{0, 12, 500, 375}), frame.area());
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 500; ++x) {
      const bool inside = y >= 12 && y < 387;
      const std::uint32_t wanted = inside ? static_cast<std::uint32_t>((y - 12) * 400 / 375 << 12 | x * 720 / 500) : 0u;
      ASSERT_EQ(wanted, frame.pixel(x, y)) << x << ", " << y;
    }
  }
}

TEST(WindowFrameTest, ChangedPartRepaintsOnlyItsPixels) {
  // 640 x 350 in 1920 x 1080: two columns a dot, three rows a line, at (320, 15).
  ScreenImage image = numbered_image(640, 350);
  WindowFrame frame;
  frame.resize(1920, 1080);
  frame.show_all(image);
  ASSERT_EQ((PixelRect{320, 15, 1280, 1050}), frame.area());
  // One 8 x 8 cell at row 2, column 22 changes.
  for (int y = 8; y < 16; ++y)
    for (int x = 168; x < 176; ++x) image.set(x, y, 0xFFFFFF);
  const PixelRect out = frame.show(image, {168, 8, 8, 8});
  EXPECT_EQ((PixelRect{320 + 336, 15 + 24, 16, 24}), out);
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) {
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
  ASSERT_NE(0u, frame.pixel(10, 100));
  EXPECT_EQ((PixelRect{0, 0, 720, 540}), frame.show(numbered_image(640, 350), {0, 0, 8, 8}));
  EXPECT_EQ(0u, frame.pixel(10, 100)) << "the wider picture's pixels are gone from the new border";
  EXPECT_EQ((PixelRect{40, 95, 640, 350}), frame.area());
}

TEST(WindowFrameTest, InTheCallersPixelsRowsKeepTheirStrideAndTheirPadding) {
  // A window surface 1000 x 700 whose rows are 1024 pixels apart, against
  // a frame of its own pixels: the same picture, and the 24 pixels past
  // each row's end are never written.
  constexpr int kWidth = 1000, kHeight = 700, kRowPixels = 1024;
  constexpr std::uint32_t kPadding = 0xDEAD00;
  std::vector<std::uint32_t> surface(static_cast<std::size_t>(kRowPixels) * kHeight, kPadding);
  WindowFrame theirs, own;
  theirs.resize(kWidth, kHeight, surface.data(), kRowPixels);
  own.resize(kWidth, kHeight);
  ASSERT_EQ(0u, theirs.pixel(kWidth - 1, kHeight - 1)) << "black at once";

  // Two columns a dot and two rows a line, the second row a copy of the first.
  ScreenImage image = numbered_image(320, 200);
  EXPECT_EQ(own.show_all(image), theirs.show_all(image));
  for (int y = 20; y < 40; ++y)
    for (int x = 300; x < 320; ++x) image.set(x, y, 0xFFFFFF);  // the right edge changes
  EXPECT_EQ(own.show(image, {300, 20, 20, 20}), theirs.show(image, {300, 20, 20, 20}));
  EXPECT_EQ(own.area(), theirs.area());
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(own.pixel(x, y), theirs.pixel(x, y)) << x << ", " << y;
    for (int x = kWidth; x < kRowPixels; ++x)
      ASSERT_EQ(kPadding, surface[static_cast<std::size_t>(y) * kRowPixels + static_cast<std::size_t>(x)])
          << "padding " << x << ", " << y;
  }
  EXPECT_EQ(0xFFFFFFu, theirs.pixel(theirs.area().x + theirs.area().width - 1, theirs.rows_of_line(30).second - 1));
}

}  // namespace
}  // namespace kpg
