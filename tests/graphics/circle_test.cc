/*
 * Draws circles on a blank screen and checks their shape, rounding, clipping and errors. The
 * fixture owns the screen, and lit() reads the frame buffer back as offsets from a chosen centre,
 * so one expected set serves wherever the circle is drawn. Tests that loop over cases call reset()
 * first, since leftover pixels would spoil the next comparison. The generation counter shows
 * whether a call changed the picture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "graphics/graphics_screen.h"
#include "tests/support/error_of.h"

namespace kpg {
namespace {

using testing::error_of;
using Offsets = std::set<std::pair<int, int>>;

class CircleTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so no pixels or colour carry over from one test to
  // another.
  std::unique_ptr<GraphicsScreen> screen_ = std::make_unique<GraphicsScreen>();

  // The pixels of attribute `attribute`, as offsets from (cx, cy).
  Offsets lit(int cx, int cy, int attribute = 255) const {
    Offsets offsets;
    for (int y = 0; y < GraphicsScreen::kHeight; ++y)
      for (int x = 0; x < GraphicsScreen::kWidth; ++x)
        if (screen_->pixel(x, y) == attribute) offsets.insert({x - cx, y - cy});
    return offsets;
  }
};

const Offsets kRadius0 = {{0, 0}};
const Offsets kRadius1 = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
const Offsets kRadius2 = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}, {-2, -1}, {-2, 1},
                          {2, -1}, {2, 1}, {-1, -2}, {1, -2}, {-1, 2}, {1, 2}};

TEST_F(CircleTest, SmallRadiiAndTheirRounding) {
  const Offsets kRadius3 = {{-3, 0}, {3, 0}, {0, -2}, {0, 2}, {-3, -1}, {-3, 1}, {3, -1}, {3, 1},
                            {-1, -2}, {1, -2}, {-1, 2}, {1, 2}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
  const Offsets kRadius4 = {{-4, 0}, {4, 0}, {0, -3}, {0, 3}, {-4, -1}, {-4, 1}, {4, -1}, {4, 1},
                            {-1, -3}, {1, -3}, {-1, 3}, {1, 3}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2},
                            {-3, -2}, {3, -2}, {-3, 2}, {3, 2}};
  // Halves go to the even neighbour: 1.5 and 2.5 both give 2, 3.5 and 4.5 both give 4. The height
  // is scaled after that: radius 3 reaches only (213 * 3 + 128) div 256 = 2 rows up and down.
  struct Case {
    float radius;
    const Offsets* pixels;
  } cases[] = {
      {0.0f, &kRadius0}, {0.5f, &kRadius0}, {1.0f, &kRadius1}, {1.5f, &kRadius2}, {2.0f, &kRadius2},
      {2.4f, &kRadius2}, {2.5f, &kRadius2}, {2.6f, &kRadius3}, {3.0f, &kRadius3},
      {3.5f, &kRadius4}, {4.5f, &kRadius4},
  };
  for (const Case& c : cases) {
    screen_->reset();
    screen_->draw_circle(100, 100, c.radius, 255);
    EXPECT_EQ(lit(100, 100), *c.pixels) << c.radius;
  }
}

TEST_F(CircleTest, VerticalOffsetsAreScaledByTheAspect) {
  screen_->draw_circle(160, 100, 10, 255);
  int widest = 0, tallest = 0;
  for (const auto& [dx, dy] : lit(160, 100)) {
    widest = std::max(widest, std::abs(dx));
    tallest = std::max(tallest, std::abs(dy));
  }
  EXPECT_EQ(widest, 10);
  EXPECT_EQ(tallest, 8);  // (213 * 10 + 128) div 256
  // The maxima above would also hold for half a circle, so the four axis points are checked by
  // themselves.
  const Offsets pixels = lit(160, 100);
  EXPECT_TRUE(pixels.count({0, -8}) && pixels.count({0, 8}) && pixels.count({-10, 0}) && pixels.count({10, 0}));
}

TEST_F(CircleTest, PointsOffTheScreenAreSkipped) {
  // With the centre at (-1, 100) only the five offsets with dx of 1 or 2 are visible; at (160, -2)
  // only the three with dy = 2.
  struct Case {
    int x, y;
  } cases[] = {{0, 0}, {319, 199}, {-1, 100}, {320, 100}, {160, -2}, {160, 201}};
  for (const Case& c : cases) {
    screen_->reset();
    screen_->draw_circle(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 2, 255);
    Offsets expected;
    for (const auto& [dx, dy] : kRadius2) {
      const int x = c.x + dx, y = c.y + dy;
      if (x >= 0 && x < GraphicsScreen::kWidth && y >= 0 && y < GraphicsScreen::kHeight) expected.insert({dx, dy});
    }
    EXPECT_EQ(lit(c.x, c.y), expected) << c.x << "," << c.y;
  }
}

TEST_F(CircleTest, HugeRadiiDrawOnlyWhatIsOnTheScreen) {
  // Centres far away: the whole walk runs and nothing may land outside the
  // frame buffer.
  screen_->draw_circle(-32768, -32768, 32767.0f, 7);
  // This one reaches left to x = 32767 - 32767 = 0, but its top row is 32767 - 27263 = 5504, far
  // below the screen.
  screen_->draw_circle(32767, 32767, 32767.0f, 7);
  EXPECT_TRUE(lit(0, 0, 7).empty());
  // The top of a circle of the largest radius, (213 * 32767 + 128) div 256
  // = 27263 rows below (160, 100), touches the screen there.
  screen_->draw_circle(160, 100 + 27263, 32767.0f, 7);
  const Offsets top = lit(160, 100, 7);
  EXPECT_TRUE(top.count({0, 0}));
  for (const auto& [dx, dy] : top) EXPECT_GE(dy, 0);
}

TEST_F(CircleTest, AttributeChoice) {
  // -1 takes the colour given to set_color(); the others count through their low 8 bits, so 265
  // draws 9 and 32767 draws 255.
  struct Case {
    std::int16_t attribute;
    int drawn_in;
  } cases[] = {{-1, 200}, {0, 0}, {255, 255}, {256 + 9, 9}, {32767, 255}};
  for (const Case& c : cases) {
    screen_->reset();
    screen_->set_color(200);
    screen_->draw_circle(50, 50, 1, c.attribute);
    EXPECT_EQ(screen_->pixel(51, 50), c.drawn_in) << c.attribute;
  }
}

TEST_F(CircleTest, Errors) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  // A negative or NaN radius, or an attribute below -1, is error 5. A radius that rounds past
  // 32767 is error 6, as 32767.5 goes to 32768. -0.1 would round to 0, yet must be refused.
  struct Case {
    float radius;
    std::int16_t attribute;
    int error;
  } cases[] = {
      {-0.1f, 255, 5},     {-1.0f, 255, 5},     {2.0f, -2, 5},       {2.0f, -32768, 5}, {nan, 255, 5},
      {32767.0f, 255, 0},  {32767.5f, 255, 6},  {32768.0f, 255, 6},  {infinity, 255, 6},
  };
  for (const Case& c : cases) {
    screen_->reset();
    const auto before = screen_->generation();
    EXPECT_EQ(error_of([&] { screen_->draw_circle(160, 100, c.radius, c.attribute); }), c.error)
        << c.radius << " " << c.attribute;
    if (c.error != 0) {
      // A refused call must leave the picture unchanged, so the error has to come before any
      // drawing.
      EXPECT_EQ(screen_->generation(), before);
    }
  }
}

TEST_F(CircleTest, DrawingCountsAsAChangeOnlyWhenSomethingIsVisible) {
  auto before = screen_->generation();
  screen_->draw_circle(-100, -100, 2, 255);
  EXPECT_EQ(screen_->generation(), before);
  screen_->draw_circle(10, 10, 2, 255);
  EXPECT_GT(screen_->generation(), before);
}

}  // namespace
}  // namespace kpg
