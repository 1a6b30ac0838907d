#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "host/pixels/shown_area.h"
#include "host/window/window_frame.h"
#include "tests/support/shown_area_cases.h"

namespace kpg {
namespace {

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
  const Case windows[] = {{720, 540}, {1280, 1024}, {1920, 1080}, {1439, 1080}, {1000, 700}, {640, 480}, {640, 400}};
  for (const Case& c : windows) {
    // The 25-row screen as the window draws it there: in 8-dot cells below 720 pixels.
    const ScreenImage pictures[] = {narrow_cells_for(c.window_width) ? numbered_image(640, 400) : numbered_image(720, 400),
                                    numbered_image(640, 350), numbered_image(320, 200)};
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

TEST(WindowFrameTest, ShowsThePictureWhereTheSharedTableSays) {
  for (const testing::ShownAreaCase& c : testing::shown_area_cases()) {
    if (1LL * c.width * c.height > 2560LL * 1600) continue;  // no window that large here
    WindowFrame frame;
    frame.resize(c.width, c.height);
    frame.show_all(numbered_image(c.image_width, c.image_height));
    EXPECT_EQ(c.area, frame.area()) << c.line;
  }
}

TEST(WindowFrameTest, TooSmallForOneMultipleEachPixelShowsTheNearestDot) {
  // 720 x 400 in 500 x 400: 5/8 of a pixel a dot, 7/8 a line, 450 x 350 at (25, 25).
  WindowFrame frame;
  frame.resize(500, 400);
  frame.show_all(numbered_image(720, 400));
  ASSERT_EQ((PixelRect{25, 25, 450, 350}), frame.area());
  std::set<std::vector<int>> kept;  // the dots of each eight that have pixels
  for (int y = 0; y < 400; ++y) {
    std::vector<int> of_eight;
    for (int x = 0; x < 500; ++x) {
      const bool inside = x >= 25 && x < 475 && y >= 25 && y < 375;
      const int dot = (x - 25) * 720 / 450;
      const std::uint32_t wanted = inside ? static_cast<std::uint32_t>((y - 25) * 400 / 350 << 12 | dot) : 0u;
      ASSERT_EQ(wanted, frame.pixel(x, y)) << x << ", " << y;
      if (y != 25 || !inside) continue;
      of_eight.push_back(dot % 8);
      if (x == 474 || (x - 25) % 5 == 4) {
        kept.insert(of_eight);
        of_eight.clear();
      }
    }
  }
  // Every 8 dots across lose the same 3, so every 8-dot cell's glyph the same columns.
  EXPECT_EQ(1u, kept.size());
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
