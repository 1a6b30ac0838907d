/*
 * Checks how a shown screen becomes words: its text as Unicode, the description of the map
 * picture, the announcements made when the guide waits for a key, and which keys a screen asks
 * for. The helpers build a ShownScreen by hand, from text cells or from pixels with printed text,
 * and attach a ScreenRole; the tests compare the words that come out. An Announcer remembers what
 * it last said, so the steps that share one depend on their order.
 */
#include <gtest/gtest.h>

#include "console/screen_words.h"
#include "host/web/screen_text.h"

namespace kpg {
namespace {

// An 80 x 25 text screen (43 rows for more lines) with `lines` written
// from row 1, column 1, and the role its screen gave.
ShownScreen screen_with(const std::vector<std::string>& lines, ScreenRole role = {}) {
  ShownScreen screen;
  // The caller keeps to 43 lines of at most 80 bytes: a byte goes to cell row * 80 + column
  // unchecked, so a longer line would run into the next row. The 42 lines of park_page give a
  // 43-row screen.
  screen.rows = lines.size() > 25 ? 43 : 25;
  screen.cells.assign(static_cast<std::size_t>(80 * screen.rows), TextCell{});
  for (std::size_t row = 0; row < lines.size(); ++row)
    for (std::size_t column = 0; column < lines[row].size(); ++column)
      screen.cells[row * 80 + column].character = static_cast<std::uint8_t>(lines[row][column]);
  screen.role = std::move(role);
  return screen;
}

TEST(ScreenTextTest, RowsAsUnicodeWithoutTrailingBlanks) {
  // The third row holds a zero byte, so its length of 9 is given; without it the string would end
  // after \xff. Both \xff and the zero byte come out as spaces, which leaves two between "Park"
  // and "x". The blank second row stays as an empty line, while the unused rows below the fourth
  // leave nothing.
  ShownScreen screen = screen_with({"  Title   ", "", std::string("\x10 Park\xff\x00x", 9), "\xc4\xb3\x01"});
  EXPECT_EQ("  Title\n\n\u25BA Park  x\n\u2500\u2502\u263A", screen_text(screen));
  EXPECT_EQ("", screen_text(screen_with({})));
}

// The 320 x 200 graphics screen of the map, its role's dot at (x, y) (none
// for x < 0) and, in its printed text, `printed` on row 1.
ShownScreen map_with_dot(int x, int y, const std::string& printed = {}) {
  ShownScreen screen;
  screen.mode = kGraphicsMode;
  screen.pixels.assign(320 * 200, 1);
  // A negative x leaves the role as constructed, so neither a park nor a dot is known.
  if (x >= 0) screen.role = ScreenRole::map("Lost Bay", ScreenRole::Point{x, y});
  GraphicsScreen::PrintedText text{};
  // The printed text is indexed from the top left corner at 40 characters a row, so index i is
  // column i + 1 of row 1 as long as `printed` has at most 40 characters.
  for (std::size_t i = 0; i < printed.size(); ++i) text[i] = {true, static_cast<std::uint8_t>(printed[i]), 255};
  put_printed_text(screen, text);
  return screen;
}

TEST(ScreenTextTest, TheMapSaysWhereItsDotIsAndWhatIsPrintedOnIt) {
  const struct {
    int x, y;
    std::string words;
  } places[] = {{10, 10, "the north-west"}, {160, 10, "the north"}, {300, 20, "the north-east"}, {20, 100, "the west"},
                {160, 100, "the centre"}, {310, 100, "the east"}, {5, 190, "the south-west"}, {160, 199, "the south"},
                {319, 199, "the south-east"}};
  for (const auto& place : places) {
    // The wording of the place is checked by itself first, so a failure here tells a wrong region
    // from a wrong sentence around it.
    EXPECT_EQ(place.words, place_in_words(place.x, place.y)) << place.x << "," << place.y;
    EXPECT_EQ("A picture: the map of the province, a red dot in " + place.words + ".",
              screen_text(map_with_dot(place.x, place.y)));
  }
  // Without a dot the sentence ends at the province, and the printed text follows on a line of its
  // own.
  EXPECT_EQ("A picture: the map of the province.\nUpdating", screen_text(map_with_dot(-1, 0, "Updating")));
}

// A park page as the guide draws it, in the wording given.
ShownScreen park_page(const std::string& classification_label, const std::string& prompt) {
  // Indexes count from 0, so the classification stands on screen row 35 and the prompt on row 42.
  std::vector<std::string> rows(42);
  rows[0] = "                 Lost Bay";
  rows[4] = "Campsites:              Yes";
  rows[6] = "Swimming:               No";
  rows[18] = "Boat launch:            Yes";
  rows[34] = classification_label + " Wilderness/Ecological Reserve";
  rows[41] = prompt;
  // The role names just the two services marked "Yes"; "Swimming" is on the page but not in the
  // role, so it must not be announced.
  return screen_with(rows, ScreenRole::park_page("Lost Bay", "Wilderness/Ecological Reserve", {"Campsites", "Boat launch"}));
}

// Every screen in the guide's wording and in another: what is announced
// comes from the screens' roles, so the other wording is announced alike
// wherever the role says it all, and in its own words where the screen's
// text is what the role points to (the title, the search's prompt).
TEST(ScreenTextTest, EachScreenIsAnnouncedOnceFromItsRoleWhateverItsWording) {
  struct Wording {
    std::string list_row, classification, park_prompt, caldoren, entry, results_prompt, report_prompt;
  };
  // The first results prompt ends in the stray letters "ake". The announcement expected below is
  // still "Press any key.", which shows that the row itself is not read out.
  const Wording wordings[] = {
      {"\x10Kelvary Lake      North Arm", "Classification:", "Press <M> for a map, or any other key for list of parks.",
       "Park is located in Caldoren.", "Enter search criteria: 1", "Press any key.ake", "Hit any key to return to system"},
      {"\x1aKelvary Lake  <<  North Arm", "Class -", "M: map. Other keys: the list.", "Off the map (Caldoren).",
       "Services wanted? 1", "Done, a key please.", "Strike a key to leave"},
  };
  for (const Wording& w : wordings) {
    SCOPED_TRACE(w.classification);
    // Each wording starts with a fresh announcer, so the second pass cannot be silenced by what
    // the first one said.
    Announcer announcer;
    const ShownScreen title = screen_with({"  Parks Guide", "", "Press H for help or any other key to start."},
                                          ScreenRole::of(ScreenRole::kTitle));
    EXPECT_EQ("Parks Guide Press H for help or any other key to start.", announcer.at_wait(title));
    EXPECT_EQ("", announcer.at_wait(title)) << "a second wait on the same screen";

    ShownScreen list = screen_with({w.list_row, " Lost Bay"}, ScreenRole::list("Kelvary Lake"));
    EXPECT_EQ("Kelvary Lake", announcer.at_wait(list));
    // Only the role changes here, not the cells, and that is enough for a new announcement.
    list.role.park = "Lost Bay";
    EXPECT_EQ("Lost Bay", announcer.at_wait(list));

    EXPECT_EQ("Lost Bay. Wilderness/Ecological Reserve. Services: Campsites, Boat launch. Press M for a map, or any "
              "other key for the list of parks.",
              announcer.at_wait(park_page(w.classification, w.park_prompt)));
    EXPECT_EQ("Map of the province: Lost Bay marked in the south-east.", announcer.at_wait(map_with_dot(300, 180)));
    // With no point in the role there is no region to name, so the screen's own words follow the
    // park's name.
    EXPECT_EQ("Lost Bay: " + w.caldoren,
              announcer.at_wait(screen_with({w.caldoren}, ScreenRole::map("Lost Bay", std::nullopt))));

    const ShownScreen entry = screen_with({"1: Campsites", "", w.entry}, ScreenRole::of(ScreenRole::kSearchPrompt));
    EXPECT_EQ("1: Campsites " + w.entry, announcer.at_wait(entry));
    EXPECT_EQ("", announcer.at_wait(screen_with({"1: Campsites", "", w.entry + "5"}, ScreenRole::of(ScreenRole::kSearchPrompt))))
        << "a digit typed is no new screen";
    EXPECT_EQ("2 parks found: Lost Bay, North Arm. Press any key.",
              announcer.at_wait(screen_with({"Lost Bay", "North Arm", w.results_prompt},
                                            ScreenRole::results({"Lost Bay", "North Arm"}))));
    // A results role made from its kind alone carries no park names, which is announced as no
    // parks found.
    EXPECT_EQ("No parks found. Press any key.",
              announcer.at_wait(screen_with({w.results_prompt}, ScreenRole::of(ScreenRole::kSearchResults))));
    // The same list and park were announced before, but other screens have come between, so
    // silence would be wrong here.
    EXPECT_EQ("Lost Bay", announcer.at_wait(list)) << "the list again after the search";

    // The report drawn on the map screen, its line wrapped at 40 columns.
    ShownScreen reported = map_with_dot(-1, 0);
    // The first row is exactly 40 characters long, so the module name is cut into "KSTVP" and
    // "K20". The role holds the report unbroken, and the announcement must give "KSTVPK20" without
    // a space.
    const std::vector<std::string> report_rows = {"File not found in line 1 of module KSTVP", "K20 at address 0000:0001",
                                                  "", w.report_prompt};
    GraphicsScreen::PrintedText text{};
    for (std::size_t row = 0; row < report_rows.size(); ++row)
      for (std::size_t column = 0; column < report_rows[row].size(); ++column)
        text[row * 40 + column] = {true, static_cast<std::uint8_t>(report_rows[row][column]), 15};
    put_printed_text(reported, text);
    reported.role = ScreenRole::fatal_report("File not found in line 1 of module KSTVPK20 at address 0000:0001");
    EXPECT_EQ("File not found in line 1 of module KSTVPK20 at address 0000:0001. Press any key.",
              announcer.at_wait(reported));
  }
}

TEST(ScreenTextTest, TheGraphicsScreensTextRunsOnWhereTheConsoleWrappedIt) {
  ShownScreen printed = map_with_dot(-1, 0);
  GraphicsScreen::PrintedText text{};
  // The 40 letters fill their row, so "bc" joins them directly. "bc" does not fill its row, so "d"
  // follows after one space, and the empty row between adds no second one.
  const std::string rows[] = {std::string(40, 'a'), "bc", "", "d"};
  for (std::size_t row = 0; row < 4; ++row)
    for (std::size_t column = 0; column < rows[row].size(); ++column)
      text[row * 40 + column] = {true, static_cast<std::uint8_t>(rows[row][column]), 15};
  put_printed_text(printed, text);
  EXPECT_EQ(std::string(40, 'a') + "bc d", rows_as_line(printed, 1, 25));
  EXPECT_EQ(std::string(40, 'a') + " bc", rows_as_line(screen_with({std::string(40, 'a'), "bc"}), 1, 2))
      << "a text page's rows are whole";
}

TEST(ScreenTextTest, TheTouchControlsKnowTheNumberEntryAnyKeyAndHelpByTheRole) {
  const struct {
    ScreenRole::Kind kind;
    bool number, any_key, help;
  } cases[] = {
      {ScreenRole::kNone, false, false, false},       {ScreenRole::kTitle, false, true, true},
      {ScreenRole::kHelp, false, true, false},        {ScreenRole::kLoading, false, false, false},
      {ScreenRole::kList, false, false, false},       {ScreenRole::kParkPage, false, true, false},
      {ScreenRole::kMap, false, true, false},         {ScreenRole::kSearchPrompt, true, false, false},
      {ScreenRole::kSearching, false, false, false},  {ScreenRole::kSearchResults, false, true, false},
      {ScreenRole::kReport, false, true, false},
  };
  // The text is the same for each kind and asks for both a number and any key, so an answer taken
  // from the words would fail most rows of the table.
  for (const auto& c : cases) {
    // The wording says nothing of keys: the role does.
    const ScreenAsks asks = screen_asks(screen_with({"Enter search criteria: 1", "Press any key."}, ScreenRole::of(c.kind)));
    EXPECT_EQ(c.number, asks.number) << int{c.kind};
    EXPECT_EQ(c.any_key, asks.any_key) << int{c.kind};
    EXPECT_EQ(c.help, asks.help) << int{c.kind} << ": the bar offers H where the title is";
  }
}

}  // namespace
}  // namespace kpg
