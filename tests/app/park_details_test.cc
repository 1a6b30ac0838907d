// The detail page of a park, and the way back to the list.
#include <gtest/gtest.h>

#include "tests/support/scenario.h"

namespace kpg {
namespace {

using testing::Scenario;

// The numbers are class, services, x and y. 4095 is the sum of all twelve service values, 1 to
// 2048, so the second park answers Yes everywhere; the third has neither a service nor a class.
std::vector<ParkRecord> three_parks() {
  return {{"Alder Park", 2, 5, 10, 10}, {"Birch Hollow Wilderness", 4, 4095, 20, 20}, {"Cedar Point", 0, 0, 30, 30}};
}

/// The title key, `keys` in the list and on the detail page, then Esc.
void run_keys(Scenario& run, std::string_view keys, const std::vector<ParkRecord>& parks = three_parks()) {
  // The title key is key 0, so the first key of `keys` is key 1. A page is examined at the key
  // that leaves it, which is why the scripts here close each page with a key.
  run.write_parks(parks);
  run.host.type("x");
  run.host.type(keys);
  run.host.type("<esc>");
  run.run();
}

TEST(ParkDetails, ShowsTheNameServicesAndClassification) {
  Scenario run;
  run_keys(run, "<down><ret>q");
  const auto& page = run.host.frame_at_key(3);
  // 23 characters: from column 28 (28.5 rounded half to even).
  EXPECT_EQ(page.row_text(1), std::string(27, ' ') + "Birch Hollow Wilderness");
  // The name covers columns 28 to 50, since 28 + 23 - 1 = 50; the first and last of them are
  // checked, and the cell just before.
  EXPECT_EQ(page.cell(1, 28).attribute, 0x74);
  EXPECT_EQ(page.cell(1, 50).attribute, 0x74);
  EXPECT_EQ(page.cell(1, 27).attribute, 0x07) << "only the name's own characters are coloured";
  for (const ServiceFlag& flag : kServiceFlags)
    EXPECT_EQ(page.row_text(flag.detail_row), std::string(flag.detail_label) + "Yes") << flag.value;
  EXPECT_EQ(page.row_text(4), "");
  EXPECT_EQ(page.row_text(35), "Classification: Wilderness/Ecological Reserve");
  EXPECT_EQ(page.row_text(42), "Press <M> for a map, or any other key for list of parks.");
  EXPECT_EQ(page.cell(42, 1).attribute, 0x8F);
}

TEST(ParkDetails, NoServicesAndClassesWithoutText) {
  // 5 is one past class 4, which has a text, and 0 is below the classes. The label then stands
  // alone; row_text leaves out blanks at the end of a row.
  for (std::int16_t park_class : {std::int16_t{0}, std::int16_t{5}}) {
    Scenario run;
    run_keys(run, "<ret>q", {{"Empty Park", park_class, 0, 10, 10}});
    const auto& page = run.host.frame_at_key(2);
    for (const ServiceFlag& flag : kServiceFlags)
      EXPECT_EQ(page.row_text(flag.detail_row), std::string(flag.detail_label) + "No");
    EXPECT_EQ(page.row_text(35), "Classification:");
  }
}

TEST(ParkDetails, AnyKeyButMReturnsToTheUntouchedListWithTheParksTone) {
  for (const char* key : {"q", "<right>", "<ret>", "<f2>"}) {
    Scenario run;
    run_keys(run, std::string("<down><ret>") + key);
    const auto& before = run.host.frame_at_key(2);  // the list when Enter came
    const auto& after = run.host.frame_at_key(4);   // the list when Esc came
    EXPECT_EQ(after.rows, 43) << key;
    for (int row = 1; row <= 43; ++row) EXPECT_EQ(after.row_text(row), before.row_text(row)) << key << " row " << row;
    EXPECT_EQ(after.cell(2, 1).attribute, 0x09) << key;
    // The Down sounds place 2 and the return sounds it again, both at 2 x 37 = 74. Enter adds
    // none. The count is asserted first because the next line reads the second tone.
    ASSERT_EQ(run.host.tones().size(), 2u) << key;
    EXPECT_EQ(run.host.tones()[1].frequency, 74) << key;
  }
}

TEST(ParkDetails, KeysTypedWhileTheListOrThePageIsShownAreDiscarded) {
  Scenario run;
  run.write_parks(three_parks());
  run.host.type("x");
  run.host.type("<ret>");
  run.host.type_after(Micros(0), "m");  // arrives while the page is drawn
  run.host.type("q");
  run.host.type("<esc>");
  run.run();
  EXPECT_EQ(run.host.frame_at_key(3).mode, kTextMode) << "the typed-ahead m did not open the map";
  // No map files are written here, so opening the map would end the run, which sets back a text
  // screen of 25 rows. The mode alone would not tell that from the page; the 43 rows do.
  EXPECT_EQ(run.host.frame_at_key(3).rows, 43);
}

TEST(ParkDetails, PlacesPastTheLastParkShowTheMarkerOrAnEmptyPage) {
  Scenario marker;
  // Three Downs reach place 4, the slot after the last park, where the end marker was stored as a
  // name. The pointer stays there after the page, so one more Down gives place 5, whose record is
  // empty. The pages are answered by keys 5 and 8.
  run_keys(marker, "<down><down><down><ret>q<down><ret>q");
  const auto& fourth = marker.host.frame_at_key(5);
  EXPECT_EQ(fourth.row_text(1), std::string(35, ' ') + "{{END}}");
  const auto& fifth = marker.host.frame_at_key(8);
  EXPECT_EQ(fifth.row_text(1), "");
  EXPECT_EQ(fifth.row_text(5), "Campsites:              No");
  EXPECT_EQ(fifth.row_text(35), "Classification:");
}

}  // namespace
}  // namespace kpg
