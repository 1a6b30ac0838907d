#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphics_screen.h"
#include "graphics/span_fill.h"
#include "tests/support/error_of.h"

namespace kpg {
namespace {

using testing::error_of;

constexpr int kW = GraphicsScreen::kWidth;
constexpr int kH = GraphicsScreen::kHeight;
using Picture = std::vector<std::uint8_t>;  // kW * kH, row after row

std::size_t at(int x, int y) { return static_cast<std::size_t>(y * kW + x); }

// The plain definition of the fill: every pixel joined to the start by
// left, right, up and down steps over pixels that are not the border.
Picture reference_fill(Picture picture, int x, int y, std::uint8_t paint, std::uint8_t border) {
  if (x < 0 || x >= kW || y < 0 || y >= kH || picture[at(x, y)] == border) return picture;
  std::vector<bool> seen(picture.size(), false);
  std::deque<std::pair<int, int>> todo{{x, y}};
  seen[at(x, y)] = true;
  while (!todo.empty()) {
    auto [px, py] = todo.front();
    todo.pop_front();
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
      const int nx = px + step[0], ny = py + step[1];
      if (nx < 0 || nx >= kW || ny < 0 || ny >= kH || seen[at(nx, ny)] || picture[at(nx, ny)] == border) continue;
      seen[at(nx, ny)] = true;
      todo.push_back({nx, ny});
    }
  }
  for (std::size_t i = 0; i < picture.size(); ++i)
    if (seen[i]) picture[i] = paint;
  return picture;
}

// Where two pictures differ, for a readable failure.
std::string first_difference(const Picture& got, const Picture& want) {
  int count = 0;
  std::ostringstream where;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (got[at(x, y)] != want[at(x, y)] && count++ == 0)
        where << "(" << x << "," << y << ") is " << int{got[at(x, y)]} << ", want " << int{want[at(x, y)]};
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ, first " + where.str();
}

// --- Pictures that make a span fill turn corners --------------------------

Picture blank(std::uint8_t colour = 0) { return Picture(static_cast<std::size_t>(kW * kH), colour); }

void rectangle(Picture& p, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) p[at(x, y)] = colour;
}

// A U open at the top inside a box, the fill started in one arm.
Picture u_shapes(std::uint8_t border) {
  Picture p = blank();
  rectangle(p, 10, 10, 300, 190, border);
  rectangle(p, 11, 11, 299, 189, 0);
  // An upside-down U and an upright one, nested, so that runs have to go
  // back up and down around each bend.
  rectangle(p, 40, 40, 42, 170, border);
  rectangle(p, 40, 40, 200, 42, border);
  rectangle(p, 198, 40, 200, 170, border);
  rectangle(p, 80, 80, 82, 185, border);
  rectangle(p, 80, 183, 160, 185, border);
  rectangle(p, 158, 80, 160, 185, border);
  return p;
}

// One wall winding inwards: right along the top, down, left, up, each leg
// stopping two pixels short of the wall laid before it, which leaves a
// single corridor one pixel wide from the left edge to the centre.
Picture spiral(std::uint8_t border) {
  Picture p = blank();
  int x = 0, y = 0;
  int left = 0, top = 0, right = kW - 1, bottom = kH - 1;
  p[at(x, y)] = border;
  for (int leg = 0; right - left >= 2 && bottom - top >= 2; leg = (leg + 1) % 4) {
    const int dx = leg == 0 ? 1 : leg == 2 ? -1 : 0;
    const int dy = leg == 1 ? 1 : leg == 3 ? -1 : 0;
    const int target = leg == 0 ? right : leg == 1 ? bottom : leg == 2 ? left : top;
    while ((dx != 0 ? x : y) != target) {
      x += dx;
      y += dy;
      p[at(x, y)] = border;
    }
    if (leg == 0) top += 2;
    if (leg == 1) right -= 2;
    if (leg == 2) bottom -= 2;
    if (leg == 3) left += 2;
  }
  return p;
}

// Teeth one pixel wide hanging from an open top row: every row below the
// first has 160 stretches, the most a row can hold.
Picture comb(std::uint8_t border) {
  Picture p = blank();
  for (int y = 1; y < kH; ++y)
    for (int x = 1; x < kW; x += 2) p[at(x, y)] = border;
  return p;
}

// A comb whose teeth hang from the top and rise from the bottom in turn, so
// the fill snakes through every tooth.
Picture serpentine(std::uint8_t border) {
  Picture p = blank();
  for (int x = 1; x < kW; x += 2) {
    const bool from_top = (x / 2) % 2 == 0;
    for (int y = from_top ? 0 : 1; y < (from_top ? kH - 1 : kH); ++y) p[at(x, y)] = border;
  }
  return p;
}

// Bricks: three-pixel stretches with staggered joints, so that every
// stretch reaches past the run above it on one side or both.
Picture bricks(std::uint8_t border) {
  Picture p = blank();
  for (int y = 0; y < kH; ++y)
    for (int x = (y % 2) * 2; x < kW; x += 4) p[at(x, y)] = border;
  return p;
}

// A maze of one-pixel corridors carved by a random depth-first walk.
Picture maze(std::uint8_t border, unsigned seed) {
  Picture p = blank(border);
  std::mt19937 random(seed);
  const int cw = (kW - 1) / 2, ch = (kH - 1) / 2;
  std::vector<bool> visited(static_cast<std::size_t>(cw * ch), false);
  std::vector<std::pair<int, int>> stack{{0, 0}};
  visited[0] = true;
  p[at(1, 1)] = 0;
  while (!stack.empty()) {
    auto [cx, cy] = stack.back();
    std::vector<std::pair<int, int>> next;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
      const int nx = cx + step[0], ny = cy + step[1];
      if (nx >= 0 && nx < cw && ny >= 0 && ny < ch && !visited[static_cast<std::size_t>(ny * cw + nx)])
        next.push_back({nx, ny});
    }
    if (next.empty()) {
      stack.pop_back();
      continue;
    }
    auto [nx, ny] = next[random() % next.size()];
    visited[static_cast<std::size_t>(ny * cw + nx)] = true;
    p[at(2 * nx + 1, 2 * ny + 1)] = 0;
    p[at(cx + nx + 1, cy + ny + 1)] = 0;
    stack.push_back({nx, ny});
  }
  return p;
}

// Random noise of border pixels over random other attributes (never `paint`
// unless `paint` is the border).
Picture noise(std::mt19937& random, double density, std::uint8_t border, std::uint8_t paint) {
  Picture p = blank();
  std::bernoulli_distribution is_border(density);
  for (auto& pixel : p) {
    if (is_border(random)) {
      pixel = border;
      continue;
    }
    do pixel = static_cast<std::uint8_t>(random() % 6); while (pixel == border || pixel == paint);
  }
  return p;
}

class FloodFillTest : public ::testing::Test {
 protected:
  std::unique_ptr<GraphicsScreen> screen_ = std::make_unique<GraphicsScreen>();

  void load(const Picture& picture) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) screen_->set_pixel(x, y, picture[at(x, y)]);
  }
  Picture shown() const { return Picture(screen_->frame_buffer().begin(), screen_->frame_buffer().begin() + kW * kH); }

  // Fills `picture` from (x, y) and compares with the reference.
  void expect_like_reference(const Picture& picture, int x, int y, std::uint8_t paint, std::uint8_t border,
                             const std::string& what) {
    load(picture);
    screen_->flood_fill(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), paint, border);
    EXPECT_EQ(first_difference(shown(), reference_fill(picture, x, y, paint, border)), "")
        << what << " from (" << x << "," << y << ") paint " << int{paint} << " border " << int{border};
  }
};

TEST_F(FloodFillTest, DotInsideACircleOfTheSameAttribute) {
  screen_->draw_circle(100, 50, 2, 255);
  screen_->flood_fill(100, 50, 255, 255);
  int painted = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (screen_->pixel(x, y) == 255) {
        ++painted;
        EXPECT_LE(std::abs(x - 100), 2);
        EXPECT_LE(std::abs(y - 50), 2);
      }
  EXPECT_EQ(painted, 12 + 9);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(screen_->pixel(100 + dx, 50 + dy), 255);
  for (int dx : {-2, 2})
    for (int dy : {-2, 2}) EXPECT_EQ(screen_->pixel(100 + dx, 50 + dy), 0) << "corner";
}

TEST_F(FloodFillTest, DotsCutAtTheEdge) {
  // The circle and fill the map draws around (map_x + 2, map_y + 2).
  struct Case {
    int x, y;
    int painted;  // pixels of 255 afterwards
  } cases[] = {
      {0, 0, 4 + 4},        // circle (2,0) (0,2) (2,1) (1,2); fill the 2 x 2 corner
      {319, 199, 4 + 4},    //
      {1, 100, 9 + 9},      // left column of the circle off the screen
      {-1, 100, 5},         // centre off: only the circle's on-screen pixels
      {160, 200, 5},        //
      {160, 100, 12 + 9},   //
  };
  for (const Case& c : cases) {
    screen_->reset();
    screen_->draw_circle(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 2, 255);
    const Picture circle = shown();
    screen_->flood_fill(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 255, 255);
    int painted = 0;
    for (std::uint8_t pixel : shown()) painted += pixel == 255;
    EXPECT_EQ(painted, c.painted) << c.x << "," << c.y;
    EXPECT_EQ(first_difference(shown(), reference_fill(circle, c.x, c.y, 255, 255)), "") << c.x << "," << c.y;
  }
}

TEST_F(FloodFillTest, NothingIsPaintedFromTheBorderOrOffTheScreen) {
  Picture picture = blank(3);
  picture[at(50, 50)] = 255;  // a centre that already has the dot's colour
  struct Case {
    int x, y, paint, border;
  } cases[] = {
      {50, 50, 255, 255}, {50, 50, 7, 255}, {10, 10, 3, 3}, {10, 10, 9, 3},
      {-1, 0, 9, 255},    {320, 0, 9, 255}, {0, -1, 9, 255}, {0, 200, 9, 255}, {-32768, 32767, 9, 255},
  };
  for (const Case& c : cases) {
    load(picture);
    const auto before = screen_->generation();
    screen_->flood_fill(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y),
                        static_cast<std::int16_t>(c.paint), static_cast<std::int16_t>(c.border));
    EXPECT_EQ(first_difference(shown(), picture), "") << c.x << "," << c.y;
    EXPECT_EQ(screen_->generation(), before) << c.x << "," << c.y;
  }
}

TEST_F(FloodFillTest, CentreAlreadyBorderKeepsTheInnerPixels) {
  load(blank(40));
  screen_->draw_circle(100, 100, 2, 255);
  screen_->set_pixel(100, 100, 255);
  screen_->flood_fill(100, 100, 255, 255);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx != 0 || dy != 0) {
        EXPECT_EQ(screen_->pixel(100 + dx, 100 + dy), 40);
      }
}

TEST_F(FloodFillTest, DefaultsAndLowBitsOfTheAttributes) {
  struct Case {
    std::int16_t paint, border;
    int painted_with;
    bool stopped_by_ring;  // the ring is attribute 9
  } cases[] = {
      {-1, -1, 200, false},      // foreground, bounded by itself: the ring does not stop it
      {9, -1, 9, true},          // border defaults to the paint
      {-1, 9, 200, true},        //
      {256 + 9, 9, 9, true},     //
      {12, 256 + 9, 12, true},   //
      {-2, 9, 254, true},        // any value but -1 through its low 8 bits
  };
  for (const Case& c : cases) {
    screen_->reset();
    screen_->set_color(200);
    screen_->draw_circle(100, 100, 5, 9);
    screen_->flood_fill(100, 100, c.paint, c.border);
    EXPECT_EQ(screen_->pixel(100, 100), c.painted_with) << c.paint << "/" << c.border;
    EXPECT_EQ(screen_->pixel(0, 0) == c.painted_with, !c.stopped_by_ring) << c.paint << "/" << c.border;
  }
}

TEST_F(FloodFillTest, AroundBends) {
  const std::uint8_t border = 255;
  struct Case {
    std::string name;
    Picture picture;
    int x, y;
  } cases[] = {
      {"U shapes, outside", u_shapes(border), 20, 20},
      {"U shapes, inner arm", u_shapes(border), 120, 150},
      {"U shapes, between the arms", u_shapes(border), 60, 100},
      {"spiral, entrance", spiral(border), 0, 1},
      {"spiral, centre", spiral(border), 160, 100},
      {"comb", comb(border), 200, 150},
      {"serpentine", serpentine(border), 318, 5},
      {"bricks", bricks(border), 1, 1},
      {"maze", maze(border, 1), 1, 1},
      {"maze, dead end", maze(border, 2), 317, 197},
  };
  for (const Case& c : cases) {
    expect_like_reference(c.picture, c.x, c.y, border, border, c.name + ", paint = border");
    // With another paint the picture's own pixels never hold the paint, so
    // the fill covers the same region.
    expect_like_reference(c.picture, c.x, c.y, 77, border, c.name + ", paint != border");
  }
}

TEST_F(FloodFillTest, RandomPicturesMatchTheReference) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 200; ++round) {
    const double density = 0.25 + 0.05 * (round % 7);
    const bool paint_is_border = round % 2 == 0;
    const std::uint8_t border = 2;
    const std::uint8_t paint = paint_is_border ? border : 4;
    const Picture picture = noise(random, density, border, paint);
    const int x = static_cast<int>(random() % kW), y = static_cast<int>(random() % kH);
    expect_like_reference(picture, x, y, paint, border, "round " + std::to_string(round));
    if (HasFailure()) break;
  }
}

TEST_F(FloodFillTest, StretchThatAlreadyHasThePaintIsNotCarriedOn) {
  Picture picture = blank(1);
  rectangle(picture, 0, 100, kW - 1, 100, 7);  // a line of the paint, not of the border
  load(picture);
  screen_->flood_fill(10, 50, 7, 3);
  EXPECT_EQ(screen_->pixel(10, 0), 7);
  EXPECT_EQ(screen_->pixel(10, 99), 7);
  EXPECT_EQ(screen_->pixel(10, 101), 1);
  EXPECT_EQ(screen_->pixel(300, 199), 1);
}

TEST_F(FloodFillTest, FullQueueIsOutOfMemory) {
  screen_ = std::make_unique<GraphicsScreen>(2);
  // A plain screen needs no more than the two runs of the start at a time.
  screen_->flood_fill(160, 100, 5, 5);
  EXPECT_EQ(first_difference(shown(), blank(5)), "");

  load(comb(255));
  const auto before = screen_->generation();
  EXPECT_EQ(error_of([&] { screen_->flood_fill(0, 0, 255, 255); }), 7);
  EXPECT_GT(screen_->generation(), before);
  EXPECT_EQ(screen_->pixel(100, 0), 255) << "what was painted stays painted";

  // The next fill starts with an empty queue.
  screen_->reset();
  screen_->flood_fill(0, 0, 5, 5);
  EXPECT_EQ(screen_->pixel(319, 199), 5);
}

TEST_F(FloodFillTest, DefaultRoomHoldsTheWorstPictures) {
  // A fill whose paint is its border queues each stretch it paints at most
  // three times; these pictures come close to the most stretches a screen
  // can hold, in the shapes that queue the most.
  struct Case {
    std::string name;
    Picture picture;
    int x, y;
  } cases[] = {
      {"comb", comb(255), 0, 0},
      {"serpentine", serpentine(255), 0, 0},
      {"bricks", bricks(255), 1, 0},
      {"maze", maze(255, 3), 1, 1},
      {"spiral", spiral(255), 0, 1},
  };
  for (const Case& c : cases) {
    expect_like_reference(c.picture, c.x, c.y, 255, 255, c.name);
    Picture scratch = c.picture;
    FillQueue queue(GraphicsScreen::kDefaultFillQueueCapacity);
    const FillResult result = span_fill(scratch.data(), c.x, c.y, 255, 255, queue);
    EXPECT_LE(result.pushes, GraphicsScreen::kDefaultFillQueueCapacity) << c.name;
  }
}

TEST_F(FloodFillTest, QueueIsFirstInFirstOutAndRefusesWhenFull) {
  FillQueue queue(3);
  for (int i = 0; i < 3; ++i) queue.push({static_cast<std::int16_t>(i), 0, 0, 1});
  EXPECT_EQ(error_of([&] { queue.push({9, 0, 0, 1}); }), 7);
  EXPECT_EQ(queue.pop().row, 0);
  queue.push({3, 0, 0, 1});  // wraps round the end of the room
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(queue.pop().row, i);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(FillQueue(0).capacity(), 2u);
}

}  // namespace
}  // namespace kpg
