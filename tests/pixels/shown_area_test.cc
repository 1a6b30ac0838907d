// The one rule by which the window and the page place the adapter's
// picture in the area they have.
#include <gtest/gtest.h>

#include "host/pixels/shown_area.h"

namespace kpg {
namespace {

TEST(ShownArea, WholeUnitsADotAndALineNearestFourThirdsCentred) {
  struct Case {
    int image_width, image_height, width, height;
    PixelRect area;
  };
  const Case cases[] = {
      // The window's default size: one multiple across; 1.35 and 1.37 rows a line round to 1, the map's 2.4 to 2.
      {720, 400, 720, 540, {0, 70, 720, 400}},
      {640, 350, 720, 540, {40, 95, 640, 350}},
      {320, 200, 720, 540, {40, 70, 640, 400}},
      // A laptop's 1280 x 800 and 1366 x 768: two dots across for the 43
      // rows, though 4:3 would want 2.74 rows a line (it has room for 2,
      // the shape rounded down); the map four across at the 4 rows that fit.
      {640, 350, 1280, 800, {0, 50, 1280, 700}},
      {320, 200, 1280, 800, {0, 0, 1280, 800}},
      {720, 400, 1280, 800, {280, 200, 720, 400}},
      {640, 350, 1366, 768, {43, 34, 1280, 700}},
      {320, 200, 1366, 768, {203, 84, 960, 600}},  // 4 across would want at least 4 rows a line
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
      {720, 400, 1439, 1080, {359, 340, 720, 400}},   // one unit short of two multiples
      {720, 400, 3000, 600, {1140, 100, 720, 400}},   // a wide area: the height decides the multiple
      {640, 350, 640, 480, {0, 65, 640, 350}},
      {320, 200, 640, 480, {0, 40, 640, 400}},
      {640, 400, 640, 480, {0, 40, 640, 400}},  // the 25 rows in 8-dot cells, as a narrow area draws them
      // Too small for one unit a dot or a line: the largest 4:3 that fits,
      // all of the picture at a fraction.
      {720, 400, 640, 480, {0, 0, 640, 480}},
      {720, 400, 640, 350, {87, 0, 466, 349}},
      {640, 400, 700, 390, {90, 0, 520, 390}},
      {720, 400, 639, 480, {0, 0, 639, 479}},
      {720, 400, 500, 400, {0, 12, 500, 375}},
      {100, 200, 100, 150, {0, 37, 100, 75}},
      {640, 350, 0, 480, {}},
      {640, 0, 720, 540, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.area, shown_area(c.image_width, c.image_height, c.width, c.height))
        << c.image_width << " x " << c.image_height << " in " << c.width << " x " << c.height;
}

TEST(ShownArea, The25RowsTakeNarrowCellsBelow720Units) {
  EXPECT_TRUE(narrow_cells_for(719));
  EXPECT_TRUE(narrow_cells_for(390));
  EXPECT_FALSE(narrow_cells_for(720));
}

}  // namespace
}  // namespace kpg
