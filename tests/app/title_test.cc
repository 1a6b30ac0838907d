// Start-up: the display check, the title and help screens, the fatal
// report's form and the way out.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/scenario.h"

namespace kpg {
namespace {

using testing::Scenario;

// The start column is 40 less half the length, and a half rounds to the even neighbour. So 3 gives
// 1.5, rounds to 2 and starts at 38, while 5 gives 2.5, also rounds to 2 and starts at 38 too.
// Lengths 7 and 9 share column 36 the same way.
TEST(PrintCentered, StartsAtFortyLessHalfTheLengthRoundedHalfToEven) {
  struct Case {
    int length, column;
  };
  const Case cases[] = {{0, 40}, {1, 40}, {2, 39}, {3, 38}, {5, 38}, {7, 36}, {9, 36}, {35, 22}, {43, 18}, {77, 2}, {78, 1}};
  for (auto [length, column] : cases) {
    HeadlessHost host;
    Console console(host);
    console.set_text_size(80, 43);
    print_centered(console, 4, std::string(static_cast<std::size_t>(length), 'x'));
    // Holds for length 0 as well: an empty string still ends its line, so the cursor goes from row
    // 4 to the start of row 5.
    EXPECT_EQ(console.cursor(), (TextCursor{5, 1})) << length;
    if (length > 0) {
      EXPECT_EQ(console.text().active().cell(4, column).character, 'x') << length;
      // The blank to the left proves that the text starts here and not earlier. Length 78 starts
      // in column 1 and has no cell there to look at.
      if (column > 1) {
        EXPECT_EQ(console.text().active().cell(4, column - 1).character, ' ') << length;
      }
    }
  }
  HeadlessHost host;
  Console console(host);
  console.set_text_size(80, 43);
  // 78 is the longest text that fits. For 79, half is 39.5, which rounds to 40 and gives column 0,
  // off the screen, so the call must throw rather than clip or shift the text.
  try {
    print_centered(console, 4, std::string(79, 'x'));
    FAIL() << "79 characters cannot be centred";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), kIllegalFunctionCall);
  }
}

TEST(TitleScreen, ShowsItsLinesCentredAt25Rows) {
  Scenario run;
  run.host.type("x");
  run.run();
  // The screen as it stood when the first key was taken, before the program acted on it; frames by
  // key count from 0.
  const auto& title = run.host.frame_at_key(0);
  EXPECT_EQ(title.rows, 25);
  struct Line {
    int row, column;
    std::string_view text;
  };
  for (auto [row, column, text] : {Line{2, 22, "Kestovarrien Provincial Parks Guide"}, Line{3, 36, "Version 2"},
                                   Line{10, 18, "Press H for help or any other key to start."}}) {
    // The whole row is compared, so nothing else may stand on it: column 36, for example, means 35
    // spaces and then the text.
    EXPECT_EQ(title.row_text(row), std::string(static_cast<std::size_t>(column - 1), ' ') + std::string(text));
    for (int i = 0; i < static_cast<int>(text.size()); ++i) EXPECT_EQ(title.cell(row, column + i).attribute, 0x07);
  }
  EXPECT_TRUE(title.row_text(5).find("By: ") != std::string::npos);
  std::string row22 = title.row_text(22);
  // The row's text is checked by its extent alone: 24 characters from the first non-blank to the
  // end. The offset counts from 0, so 27 is column 28, which is 40 less 12.
  EXPECT_EQ(row22.size() - row22.find_first_not_of(' '), 24u);
  EXPECT_EQ(row22.find_first_not_of(' '), 27u) << "24 characters start at column 28";
  EXPECT_TRUE(title.cursor.visible);
  EXPECT_EQ(title.cursor.row, 23);
  EXPECT_EQ(title.cursor.column, 1);
}

TEST(TitleScreen, HelpComesOnHOrSmallH) {
  for (const char* key : {"H", "h"}) {
    Scenario run;
    run.host.type(key);
    // The second key closes the help, so the frame at key 1 is the help screen still waiting for
    // it.
    run.host.type("x");
    run.run();
    const auto& help = run.host.frame_at_key(1);
    EXPECT_EQ(help.row_text(1), "This program will tell you what services are available in each of") << key;
    // A row of 80 characters fills the width, and the text must carry on in row 10 with no empty
    // row between.
    EXPECT_EQ(help.row_text(9).size(), 80u);
    EXPECT_EQ(help.row_text(10), "help screen, or any other key to move on to the list of parks.  The list of");
    EXPECT_EQ(help.row_text(15), "dot will indicate where the park is located.  If the park is one of the 3 in");
    EXPECT_EQ(help.row_text(18).size(), 77u);
    EXPECT_EQ(help.row_text(19).size(), 71u);
    EXPECT_EQ(help.row_text(20).size(), 18u);
    EXPECT_EQ(help.row_text(21), "");
    EXPECT_EQ(help.row_text(22), "ENJOY!");
    EXPECT_EQ(help.row_text(23), "Press any key.");
    EXPECT_EQ(help.cursor.row, 24);
    EXPECT_EQ(help.cursor.column, 1);
    // The key that closes the help is not passed on: loading follows.
    EXPECT_EQ(run.host.last_frame().rows, 43);
  }
}

TEST(TitleScreen, AnyOtherKeyGoesStraightToLoading) {
  for (const char* key : {"S", "<ret>", "<esc>", " ", "<down>", "<f1>"}) {
    Scenario run;
    run.host.type(key);
    ProgramEnd end = run.run();
    // Only one key is scripted, so the run stops at the next wait for a key. This matters most for
    // Esc, which ends the program in the list but must not do so here.
    EXPECT_TRUE(run.host.script_exhausted()) << key << ": the program must still be running, not ended";
    EXPECT_EQ(run.host.frames().size(), 2u) << key << ": the title, then the loading screen (no help)";
    EXPECT_EQ(run.host.last_frame().rows, 43) << key;
    (void)end;
  }
}

TEST(TitleScreen, AKeyTypedAheadAnswersTheTitle) {
  Scenario run;
  // The key is there at host time 0, before the title waits for one. It must be kept and not
  // flushed, so that it opens the help and "x" becomes key 1.
  run.host.type_at(Micros(0), "h");
  run.host.type("x");
  run.run();
  EXPECT_EQ(run.host.frame_at_key(1).row_text(1), "This program will tell you what services are available in each of");
}

TEST(DisplayCheck, WithoutFortyThreeRowsBeepsPrintsAndEndsWithStatusZero) {
  // No key is scripted: the check has to end the run before anything waits for one.
  Scenario run(/*can_show_43_rows=*/false);
  ProgramEnd end = run.run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(run.host.bells().size(), 1u);
  EXPECT_EQ(run.host.teletype_output(), "This program requires EGA or better.\r\n");
  EXPECT_TRUE(run.host.frames().empty()) << "nothing cleared, the title never shown";
}

TEST(FatalReport, AMissingParkFileIsReportedWithLine56AndEndsNonZero) {
  // No park file is written for this run, which is what makes the opening fail after the title.
  Scenario run;
  run.host.type("x");  // the title
  run.host.type("y");  // the report's key
  ProgramEnd end = run.run();
  EXPECT_NE(end.status, 0);
  const std::regex line(R"(File not found in line 56 of module KSTVPK20 at address [0-9A-F]{4}:[0-9A-F]{4})");
  EXPECT_TRUE(std::regex_match(end.message, line)) << end.message;
  const auto& report = run.host.frame_at_key(1);
  // The text has 21 characters; half is 10.5, rounded to 10, so it starts in column 30 and 29
  // blanks are skipped.
  EXPECT_EQ(report.row_text(10).substr(29), "Loading List of Parks");
  EXPECT_EQ(report.row_text(11), "") << "the file is opened before the counter is shown";
  // The cursor stood at the start of row 11 after the centred title, so the
  // report begins with a line end: row 12 holds the error line.
  EXPECT_EQ(report.row_text(12), "File not found in line 56 of module KSTVPK20 at address " + end.message.substr(end.message.size() - 9));
  EXPECT_EQ(report.row_text(13), "");
  EXPECT_EQ(report.row_text(14), "Hit any key to return to system");
  const auto& after = run.host.last_frame();
  EXPECT_EQ(after.rows, 25) << "the display is set back as found";
  EXPECT_EQ(after.row_text(1), "");
}

TEST(FatalReport, TheAddressNamesTheFailingCall) {
  auto address_of = [](std::vector<ParkRecord> parks, std::string_view keys) {
    Scenario run;
    run.write_parks(parks);
    run.host.type(keys);
    run.host.type("y");
    ProgramEnd end = run.run();
    // The address is whatever follows the last space of the message. With no message at all, rfind
    // gives npos, adding 1 wraps to 0, and the result is an empty string.
    return end.message.substr(end.message.rfind(' ') + 1);
  };
  // Both fail in a cursor move, from different calls: an 86th name in the
  // list, and a name too long to centre under "Analyzing".
  const std::string list = address_of(testing::numbered_parks(86), "x");
  const std::string centred = address_of({{std::string(59, 'n'), 1, 1, 1, 1}}, "x");
  EXPECT_NE(list, centred);
  // With 90 names the list still fails at the 86th, so the longer file must not change the
  // address.
  EXPECT_EQ(list, address_of(testing::numbered_parks(90), "x")) << "the same call, the same address";
}

TEST(Exit, EscInTheListLeavesAClearedScreenAt25Rows) {
  Scenario run;
  run.write_parks(testing::numbered_parks(3));
  run.host.type("x<esc>");
  ProgramEnd end = run.run();
  EXPECT_EQ(end.status, 0);
  // An empty message tells this ordinary way out from a fatal report, which fills it.
  EXPECT_TRUE(end.message.empty());
  const auto& last = run.host.last_frame();
  EXPECT_EQ(last.rows, 25);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(last.row_text(row), "") << row;
  EXPECT_EQ(run.console().get_shift_flags(), 0) << "the keyboard's own state is back";
}

}  // namespace
}  // namespace kpg
