// The roles the screens give the console: what each screen is, with the
// facts a sighted user reads off it, as every host is shown them.
#include <gtest/gtest.h>

#include "console/screen_words.h"
#include "tests/support/scenario.h"

namespace kpg {
namespace {

using testing::Scenario;

std::vector<ParkRecord> three_parks() {
  return {{"Alder Lake", 2, 1 + 8, 100, 20}, {"Birch Point", 4, 0, 0, 0}, {"Cedar Falls", 1, 1 + 2 + 2048, 300, 180}};
}

/// A palette and a picture of one colour, so that the map can be shown.
void write_map(Scenario& run) {
  std::string palette;
  for (int i = 0; i < 768; ++i) palette += "1\r\n";
  run.write(kPaletteFile, palette);
  run.write(kPictureFile, std::string{'\xFD', '\x00', '\xA0', '\x00', '\x00', '\x00', '\xFA'} + std::string(64000, '\x07'));
}

TEST(ScreenRoles, EveryScreenTellsWhatItIsAndWhatItShows) {
  Scenario run;
  run.write_parks(three_parks());
  write_map(run);
  // Key 0 on the title, 1 on the help, 2..4 in the list, 5 on the park
  // page, 6 on the map, 7 in the list again, 8 and 9 the search's number,
  // 10 on its results, 11 in the list.
  run.host.type("hx<down><down><ret>mqs");
  run.host.type("1<ret>y<esc>");
  const ProgramEnd end = run.run();
  ASSERT_EQ(0, end.status) << end.message;

  EXPECT_EQ(ScreenRole::kTitle, run.host.frame_at_key(0).role.kind);
  EXPECT_EQ(ScreenRole::kHelp, run.host.frame_at_key(1).role.kind);
  const ScreenRole list = ScreenRole::list("Alder Lake");
  EXPECT_EQ(list, run.host.frame_at_key(2).role);
  EXPECT_EQ(ScreenRole::list("Birch Point"), run.host.frame_at_key(3).role);
  EXPECT_EQ(ScreenRole::list("Cedar Falls"), run.host.frame_at_key(4).role);
  EXPECT_EQ(ScreenRole::park_page("Cedar Falls", "Natural Environment Park", {"Campsites", "Picnic sites", "Electric hookups"}),
            run.host.frame_at_key(5).role);
  const ShownScreen& map = run.host.frame_at_key(6);
  ASSERT_EQ(kGraphicsMode, map.mode);
  EXPECT_EQ(ScreenRole::map("Cedar Falls", ScreenRole::Point{302, 182}), map.role);
  EXPECT_EQ("Map of the province: Cedar Falls marked in the south-east.", screen_words(map));
  EXPECT_EQ(list, run.host.frame_at_key(7).role) << "the list drawn again after the map";
  EXPECT_EQ(ScreenRole::kSearchPrompt, run.host.frame_at_key(8).role.kind);
  EXPECT_EQ(ScreenRole::results({"Alder Lake", "Cedar Falls"}), run.host.frame_at_key(10).role);
  EXPECT_EQ(list, run.host.frame_at_key(11).role) << "the search left the list's role as it was";

  // While the search runs through the parks, every frame says so.
  std::size_t searching = 0;
  for (const HeadlessHost::Frame& frame : run.host.frames()) searching += frame.role.kind == ScreenRole::kSearching;
  EXPECT_GE(searching, 3u);
}

TEST(ScreenRoles, APageKeepsItsRoleUntilTheDisplayChanges) {
  Scenario run;
  run.write_parks(three_parks());
  // The park page and back to the list by another key: page 0's role is
  // the list's again without the list telling it anew.
  run.host.type("x<down><ret>q<down>m");
  run.host.type("<esc>");
  ASSERT_EQ(0, run.run().status);
  EXPECT_EQ(ScreenRole::park_page("Birch Point", "Wilderness/Ecological Reserve", {}),
            run.host.frame_at_key(3).role);
  EXPECT_EQ("Birch Point. Wilderness/Ecological Reserve. No services. Press M for a map, or any other key for the list of parks.",
            screen_words(run.host.frame_at_key(3)));
  // Between the key on the park page and the pointer drawn again, the
  // list's page is shown with the role it had.
  bool list_before_pointer = false;
  for (const HeadlessHost::Frame& frame : run.host.frames())
    list_before_pointer |= frame.role == ScreenRole::list("Birch Point") &&
                           frame.cell(2, 1).character == ' ';
  EXPECT_TRUE(list_before_pointer);

  // The end: the display back at 80 x 25, told nothing.
  EXPECT_EQ(ScreenRole::kNone, run.host.last_frame().role.kind);
}

TEST(ScreenRoles, AParkOffTheMapAndTheFatalReportSayWhatTheyAre) {
  Scenario run;
  run.write_parks(three_parks());
  // Park 2 lies off the map; park 3's map has no files and fails.
  run.host.type("x<down><ret>m<down><down><ret>m");
  run.host.type("y");
  const ProgramEnd end = run.run();
  ASSERT_EQ(1, end.status);
  bool off_map = false;
  for (const HeadlessHost::Frame& frame : run.host.frames())
    off_map |= frame.role == ScreenRole::map("Birch Point", std::nullopt) &&
               screen_words(frame) == "Birch Point: Park is located in Caldoren.";
  EXPECT_TRUE(off_map);
  const ShownScreen& report = run.host.frame_at_key(8);
  EXPECT_EQ(ScreenRole::fatal_report(end.message), report.role);
  EXPECT_EQ(end.message + ". Press any key.", screen_words(report));
}

}  // namespace
}  // namespace kpg
