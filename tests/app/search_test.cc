// The service search: its screen on page 3, the parks it keeps for a
// criteria, the scrolling of a long result, and the way back to the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_text.h"
#include "tests/support/scenario.h"

namespace kpg {
namespace {

using testing::Scenario;

const std::string kLastName = "Juniper Flats Wilderness Reserve";

/// Services chosen so that sums of values tell the readings of the match
/// rule apart: 5 and 6 each share one service with 3, 7 has both.
std::vector<ParkRecord> nine_parks() {
  return {{"Alder Lake", 1, 1, 10, 10},   {"Birch Point", 2, 2, 20, 20}, {"Cedar Falls", 3, 3, 30, 30},
          {"Dune Bay", 1, 5, 40, 40},     {"Elm Ridge", 2, 6, 50, 50},   {"Fir Narrows", 3, 7, 60, 60},
          {"Granite Gap", 4, 8, 70, 70},  {"Heron Marsh", 1, 0, 80, 80}, {kLastName, 4, 4095, 90, 90}};
}

/// The title key, `list_keys`, the search key (the S key alone, which the
/// list's Caps Lock makes "S"), `criteria` and Enter, and a key for "Press
/// any key.". The run then stops at the list's next wait, so that the
/// console is left as the search left it.
void search(Scenario& run, const std::vector<ParkRecord>& parks, const std::string& criteria,
            const std::string& list_keys = "") {
  run.write_parks(parks);
  run.host.type("x");
  run.host.type(list_keys);
  run.host.type("s");
  run.host.type(criteria + "<ret>");
  run.host.type("y");
  ProgramEnd end = run.run();
  ASSERT_EQ(end.status, HeadlessHost::kScriptExhausted) << end.message;
}

/// The frame shown while "Press any key." waited: the one the last key answered.
const HeadlessHost::Frame& result_frame(const Scenario& run) {
  return run.host.frame_at_key(run.host.key_times().size() - 1);
}

TEST(ServiceSearch, ShowsTheServiceValuesAndAsksOnRowFifteenInGreyOnBlack) {
  // "s" is the first key after the list is drawn, while the pointer's blue
  // is still the current colour.
  Scenario run;
  search(run, nine_parks(), "1");
  const auto& prompt = run.host.frame_at_key(2);  // waiting for the first key of the entry
  const char* const lines[] = {
      "   1: Campsites",        "   2: Picnic Sites",         "   4: Swimming",
      "   8: Hiking Trails",    "  16: Viewing Point",        "  32: Playground",
      "  64: Sewage Dumping",   " 128: Boat Launch",          " 256: Interpretation Program",
      " 512: Comfort Station",  "1024: Cross-Country Skiing", "2048: Electrical/Water Hookups",
  };
  for (int row = 1; row <= 12; ++row) EXPECT_EQ(prompt.row_text(row), lines[row - 1]) << row;
  EXPECT_EQ(prompt.row_text(13), "");
  EXPECT_EQ(prompt.row_text(14), "");
  EXPECT_EQ(prompt.row_text(15), "Enter search criteria:");
  EXPECT_EQ(prompt.cell(15, 23).character, ' ');

  const auto& typed = run.host.frame_at_key(3);  // "1" typed, Enter awaited
  EXPECT_EQ(typed.row_text(15), "Enter search criteria: 1");
  for (int row = 1; row <= 43; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(typed.cell(row, column).attribute, 0x07) << row << "," << column;
  // The loading screen hid the cursor with a shape below the cell, so the
  // cursor that the entry shows is invisible.
  EXPECT_TRUE(typed.cursor.visible);
  EXPECT_EQ(typed.cursor.start_line, 31);
  EXPECT_EQ(typed.cursor.stop_line, 31);
  EXPECT_EQ(typed.cursor.row, 15);
  EXPECT_EQ(typed.cursor.column, 25);
}

TEST(ServiceSearch, KeepsExactlyTheParksOfferingEveryServiceOfTheCriteria) {
  struct Case {
    const char* criteria;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"1", {"Alder Lake", "Cedar Falls", "Dune Bay", "Fir Narrows", kLastName}},
      {"3", {"Cedar Falls", "Fir Narrows", kLastName}},
      {"4", {"Dune Bay", "Elm Ridge", "Fir Narrows", kLastName}},
      {"6", {"Elm Ridge", "Fir Narrows", kLastName}},
      {"4095", {kLastName}},
      {"0", {}},
      {"4097", {}},  // a bit no service has
      {"-1", {}},
  };
  for (const Case& c : cases) {
    Scenario run;
    search(run, nine_parks(), c.criteria);
    const auto& result = result_frame(run);
    const int m = static_cast<int>(c.listed.size());
    for (int row = 1; row <= m; ++row) {
      EXPECT_EQ(result.row_text(row), c.listed[row - 1]) << c.criteria << " row " << row;
      EXPECT_EQ(result.cell(row, 1).attribute, 0x07) << c.criteria << " row " << row;
    }
    // The last park matches whenever anything does, so "Press any key."
    // stands alone after the last name; with no match it is printed over
    // the start of the last park's name, whose tail stays.
    const std::string press = m > 0 ? "Press any key." : "Press any key." + kLastName.substr(14);
    EXPECT_EQ(result.row_text(m + 1), press) << c.criteria;
    for (int column = 1; column <= 14; ++column)
      EXPECT_EQ(result.cell(m + 1, column).attribute, 0xCF) << c.criteria << " column " << column;
    EXPECT_EQ(result.cell(m + 1, 15).attribute, 0x07) << c.criteria;
    for (int row = m + 2; row <= 43; ++row) EXPECT_EQ(result.row_text(row), "") << c.criteria << " row " << row;
  }
}

TEST(ServiceSearch, MatchRuleTable) {
  struct Case {
    std::int16_t services, criteria;
    bool listed;
  };
  const Case cases[] = {
      {1, 1, true},   {3, 1, true},      {2, 1, false},    {3, 3, true},    {7, 3, true},
      {5, 3, false},  {6, 3, false},     {2, 3, false},    {8, 3, false},   {4095, 2048, true},
      {1, 0, false},  {0, 0, false},     {4095, 4096, false}, {4095, -1, false}, {-1, -1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(service_search_matches(c.services, c.criteria), c.listed) << c.services << " for " << c.criteria;
}

TEST(ServiceSearch, MoreThanFortyMatchesScrollAndLeaveABlinkingRedRowAndTheLastRowUnwritten) {
  Scenario run;
  const auto parks = testing::numbered_parks(45, 1);
  search(run, parks, "1");
  const auto& result = result_frame(run);
  // The first five names scrolled off the top.
  for (int row = 1; row <= 40; ++row) EXPECT_EQ(result.row_text(row), parks[row + 4].name) << row;
  EXPECT_EQ(result.row_text(41), "Press any key.");
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(result.cell(42, column), (TextCell{' ', 0xCF})) << column;
    EXPECT_EQ(result.cell(43, column), (TextCell{' ', 0x07})) << column;
  }
}

TEST(ServiceSearch, AnInvalidCriteriaIsAskedAgainBelowIt) {
  Scenario run;
  search(run, nine_parks(), "abc<ret>3");
  const auto& asked_again = run.host.frame_at_key(7);  // "3" typed on the second try
  EXPECT_EQ(asked_again.row_text(15), "Enter search criteria: abc");
  EXPECT_EQ(asked_again.row_text(16), "");
  EXPECT_EQ(asked_again.row_text(17), "Redo from start");
  EXPECT_EQ(asked_again.row_text(18), "Enter search criteria: 3");
  EXPECT_EQ(result_frame(run).row_text(1), "Cedar Falls");
}

TEST(ServiceSearch, EndsWithPageThreeBlankAndTheListAsItWasWithTheParksTone) {
  Scenario run;
  search(run, nine_parks(), "1", "<down>");  // the pointer on park 2
  const std::size_t search_key = 2, last_key = run.host.key_times().size() - 1;
  const auto& list_before = run.host.frame_at_key(search_key);

  const TextScreen& text = run.console().text();
  EXPECT_EQ(text.active_page(), 0);
  EXPECT_EQ(text.visible_page(), 0);
  EXPECT_TRUE(testing::page_is_blank(text.page(3), 43, 80, 0x07));
  EXPECT_EQ(text.page(3).cursor, (TextCursor{1, 1}));
  for (int row = 1; row <= 43; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(text.page(0).cell(row, column), list_before.cell(row, column)) << row << "," << column;
  EXPECT_EQ(text.page(0).cell(2, 1), (TextCell{0x10, 0x09}));
  EXPECT_EQ(testing::page_row_text(text.page(0), 2), "\x10" "Birch Point");
  EXPECT_EQ(run.host.last_frame().cells, list_before.cells);

  // One tone for the move, one after the search, both of place 2.
  ASSERT_EQ(run.host.tones().size(), 2u);
  EXPECT_EQ(run.host.tones_at_key(last_key), 1u);
  EXPECT_EQ(run.host.tones()[1].frequency, 74);
  EXPECT_EQ(run.host.tones()[1].length, tone_units_to_micros(24));
}

TEST(ServiceSearch, EscInTheListAfterASearchEndsTheRun) {
  Scenario run;
  run.write_parks(nine_parks());
  run.host.type("xs2<ret>y<esc>");
  ProgramEnd end = run.run();
  EXPECT_EQ(end.status, 0);
  EXPECT_FALSE(run.host.script_exhausted());
  EXPECT_EQ(run.host.frame_at_key(4).row_text(1), "Birch Point");
}

}  // namespace
}  // namespace kpg
