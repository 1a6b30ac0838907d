// The one rule by which the window and the page place the adapter's
// picture in the area they have, on the table both pass
// (tests/pixels/shown_areas.txt).
#include <gtest/gtest.h>

#include "host/pixels/shown_area.h"
#include "tests/support/shown_area_cases.h"

namespace kpg {
namespace {

TEST(ShownArea, WholeUnitsADotAndALineNearestFourThirdsCentred) {
  const std::vector<testing::ShownAreaCase> cases = testing::shown_area_cases();
  ASSERT_GE(cases.size(), 30u);
  for (const testing::ShownAreaCase& c : cases)
    EXPECT_EQ(c.area, shown_area(c.image_width, c.image_height, c.width, c.height)) << c.line;
}

TEST(ShownArea, The25RowsTakeNarrowCellsBelow720Units) {
  EXPECT_TRUE(narrow_cells_for(719));
  EXPECT_TRUE(narrow_cells_for(390));
  EXPECT_FALSE(narrow_cells_for(720));
}

}  // namespace
}  // namespace kpg
