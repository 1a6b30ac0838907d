// The park list: drawing, the pointer's wrap rules, tones, keys the list
// does not handle, and lists of other lengths than 84.
#include <gtest/gtest.h>

#include "tests/support/scenario.h"

namespace kpg {
namespace {

using testing::Scenario;

/// The place the pointer marks in a frame of the list; 0 when none.
int pointer_place(const HeadlessHost::Frame& frame) {
  for (int row = 1; row <= 42; ++row) {
    if (frame.cell(row, 1).character == 0x10) return row;
    if (frame.cell(row, 40).character == 0x10) return row + 42;
  }
  return 0;
}

std::vector<int> tone_frequencies(const HeadlessHost& host) {
  std::vector<int> frequencies;
  for (const auto& tone : host.tones()) frequencies.push_back(tone.frequency);
  return frequencies;
}

/// A run on 84 parks: the title key, then `keys` in the list, then Esc.
ProgramEnd browse(Scenario& run, std::string_view keys, int parks = 84) {
  run.write_parks(testing::numbered_parks(parks));
  run.host.type("x");
  run.host.type(keys);
  run.host.type("<esc>");
  return run.run();
}

TEST(ParkList, DrawsTwoColumnsWithThePointerOnTheFirstParkAndNoTone) {
  Scenario run;
  browse(run, "");
  const auto& list = run.host.frame_at_key(1);
  EXPECT_EQ(list.row_text(1), "\x10Park 01" + std::string(32, ' ') + "Park 43");
  EXPECT_EQ(list.row_text(42), " Park 42" + std::string(32, ' ') + "Park 84");
  EXPECT_EQ(list.cell(1, 1).attribute, 0x09);
  EXPECT_EQ(list.cell(1, 2).attribute, 0x07);
  EXPECT_EQ(list.cell(1, 41).attribute, 0x07);
  EXPECT_EQ(run.host.tones_at_key(1), 0u);
  EXPECT_FALSE(list.cursor.visible);
}

TEST(ParkList, ArrowsWrapWithinTheirRulesAndEachSoundsThePlacesTone) {
  struct Case {
    const char* keys;
    std::vector<int> places;  // the place after each key
  };
  const Case cases[] = {
      {"<up><down>", {42, 1}},
      {"<left><up><down>", {43, 84, 43}},
      {"<down><down><down><down><right><right>", {2, 3, 4, 5, 47, 5}},
      {"<down><down><down><down><left><left>", {2, 3, 4, 5, 47, 5}},
      {"<right><left>", {43, 1}},
      {"<kp8><kp2>", {42, 1}},  // the keypad's arrows: the list forces Num Lock off
  };
  for (const Case& c : cases) {
    Scenario run;
    browse(run, c.keys);
    std::vector<int> expected_tones;
    for (int place : c.places) expected_tones.push_back(37 * place);
    EXPECT_EQ(tone_frequencies(run.host), expected_tones) << c.keys;
    for (std::size_t i = 0; i < c.places.size(); ++i)
      EXPECT_EQ(pointer_place(run.host.frame_at_key(i + 2)), c.places[i]) << c.keys << " key " << i;
  }
}

TEST(ParkList, TonesOfTheCornerPlaces) {
  Scenario run;
  browse(run, "<up><left><down>");
  EXPECT_EQ(tone_frequencies(run.host), (std::vector<int>{1554, 3108, 43 * 37}));
  EXPECT_EQ(run.host.tones()[0].length, tone_units_to_micros(24));
}

TEST(ParkList, KeysTheListDoesNotHandleBeepThenSoundTheUnchangedPlace) {
  // "S" in a script is Shift with the S key: with Caps Lock forced on that
  // gives "s", which is not the search key.
  for (const char* key : {"S", "<f1>", "q", "5", " ", "<home>"}) {
    Scenario run;
    browse(run, std::string("<down>") + key);
    EXPECT_EQ(tone_frequencies(run.host), (std::vector<int>{74, 400, 74})) << key;
    EXPECT_EQ(run.host.tones()[1].length, tone_units_to_micros(66));
    EXPECT_EQ(pointer_place(run.host.frame_at_key(3)), 2) << key;
  }
}

TEST(ParkList, NumLockOnBeforeTheWaitStillMovesAndComesBackAfterIt) {
  Scenario run;
  run.host.set_initial_lock_flags(kNumLockFlag);
  browse(run, "<kp2>");
  EXPECT_EQ(tone_frequencies(run.host), (std::vector<int>{74}));
  EXPECT_EQ(run.console().get_shift_flags() & kNumLockFlag, kNumLockFlag);
}

TEST(ParkList, KeysTypedWhileAKeyIsHandledAreDiscardedButNotThoseDuringTheTone) {
  Scenario run;
  run.write_parks(testing::numbered_parks(84));
  run.host.type("x");
  run.host.type("q");  // beeps 113 ms before the place's tone
  run.host.type_after(Micros(50'000), "<down>");  // typed during the beep: discarded
  run.host.type("<down>");
  run.host.type_after(Micros(60'000), "<down>");  // typed while its tone sounds: kept
  run.host.type("<esc>");
  run.run();
  EXPECT_EQ(tone_frequencies(run.host), (std::vector<int>{400, 37, 74, 111}));
}

TEST(ParkList, EscAsTheFirstKeyEndsAtOnce) {
  Scenario run;
  ProgramEnd end = browse(run, "");
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(run.host.tones().empty());
  EXPECT_EQ(run.host.last_frame().rows, 25);
}

TEST(ParkList, EightyParksLeaveFourReachableBlankPlaces) {
  Scenario run;
  browse(run, "<left><up>", 80);
  const auto& frame = run.host.frame_at_key(3);
  EXPECT_EQ(pointer_place(frame), 84);
  EXPECT_EQ(frame.row_text(42), " Park 42" + std::string(31, ' ') + "\x10");
  EXPECT_EQ(frame.row_text(38).substr(40), "Park 80");
}

TEST(ParkList, AnEightyFifthNameStandsOnTheLastRowAndAnEightySixthEndsTheRun) {
  Scenario fits;
  browse(fits, "", 85);
  EXPECT_EQ(fits.host.frame_at_key(1).row_text(43), std::string(40, ' ') + "Park 85");

  Scenario too_many;
  too_many.write_parks(testing::numbered_parks(86));
  too_many.host.type("x");
  too_many.host.type("y");
  ProgramEnd end = too_many.run();
  EXPECT_TRUE(end.message.starts_with("Illegal function call in line 56 ")) << end.message;
  // The report's three line feeds on the last row scrolled the whole page.
  EXPECT_EQ(too_many.host.frame_at_key(1).row_text(40).substr(40), "Park 85");
}

}  // namespace
}  // namespace kpg
