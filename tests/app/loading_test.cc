// Loading the park file: the counter, the "Analyzing" names, the end
// marker and the files that end the run.
#include <gtest/gtest.h>

#include "tests/support/scenario.h"

namespace kpg {
namespace {

using testing::Scenario;

/// Runs a title key and the loading of `park_file`, with one more key for
/// the list or the fatal report.
ProgramEnd load(Scenario& run, const std::string& park_file) {
  run.write(kParkFile, park_file);
  run.host.type("x");
  run.host.type("<esc>");
  return run.run();
}

/// The frames shown while the names passed under "Analyzing".
std::vector<const HeadlessHost::Frame*> analyzing_frames(const HeadlessHost& host) {
  std::vector<const HeadlessHost::Frame*> frames;
  for (const auto& frame : host.frames())
    if (frame.rows == 43 && frame.row_text(10) == std::string(35, ' ') + "Analyzing") frames.push_back(&frame);
  return frames;
}

TEST(Loading, ReadsEveryParkAndShowsEachNameUnderAnalyzing) {
  Scenario run;
  ProgramEnd end = load(run, "Alder Park\r\n1,3\r\n10,20\r\n\"Bay, The\"\r\n4,4095\r\n30,40\r\n{{END}}\r\n");
  EXPECT_EQ(end.status, 0);
  auto frames = analyzing_frames(run.host);
  ASSERT_EQ(frames.size(), 2u);
  // Ten blanks, the name, ten blanks: 30 characters from column 25.
  EXPECT_EQ(frames[0]->row_text(11), std::string(34, ' ') + "Alder Park");
  EXPECT_EQ(frames[1]->row_text(11), std::string(35, ' ') + "Bay, The");
  EXPECT_EQ(frames[1]->at - frames[0]->at, Micros(20'000)) << "a short pause after each name";
  EXPECT_FALSE(frames[0]->cursor.visible);
}

TEST(Loading, TheCountClimbsUnderLoadingListOfParksWhileTheFileIsRead) {
  Scenario run;
  load(run, testing::park_file(testing::numbered_parks(3)));
  std::vector<std::string> counts;
  for (const auto& frame : run.host.frames())
    if (frame.row_text(10) == std::string(29, ' ') + "Loading List of Parks") counts.push_back(frame.row_text(11));
  EXPECT_EQ(counts, (std::vector<std::string>{std::string(38, ' ') + " 0", std::string(38, ' ') + " 1",
                                              std::string(38, ' ') + " 2", std::string(38, ' ') + " 3"}));
}

TEST(Loading, TheAnalyzingLineOverwritesOnlyWhatItCovers) {
  Scenario run;
  const std::string long_name(50, 'L'), short_name(20, 's');
  load(run, long_name + "\r\n1,0\r\n0,0\r\n" + short_name + "\r\n1,0\r\n0,0\r\n{{END}}\r\n");
  auto frames = analyzing_frames(run.host);
  ASSERT_EQ(frames.size(), 2u);
  // The old name stood in columns 15 to 64; the new text covers 20 to 59.
  std::string row = frames[1]->row_text(11);
  EXPECT_EQ(row.substr(14, 5), "LLLLL");
  EXPECT_EQ(row.substr(19, 10), std::string(10, ' '));
  EXPECT_EQ(row.substr(29, 20), short_name);
  EXPECT_EQ(row.substr(59, 5), "LLLLL");
  EXPECT_EQ(row.size(), 64u);
}

TEST(Loading, EndMarkerCases) {
  struct Case {
    std::string file;
    int parks;  // names shown under "Analyzing"; -1: the run ends with an error
    int error_line_number;
  };
  const Case cases[] = {
      {"{{END}}\r\n", 0, 0},
      {"One\r\n1,1\r\n1,1\r\n   {{END}}   \r\n", 1, 0},  // blanks around an unquoted text are dropped
      {"One\r\n1,1\r\n1,1\r\n{{end}}\r\n", -1, 62},      // not the marker: four numbers are due after it
      {"One\r\n1,1\r\n1,1\r\n", -1, 62},                 // no marker at all
  };
  for (const Case& c : cases) {
    Scenario run;
    ProgramEnd end = load(run, c.file);
    if (c.parks >= 0) {
      EXPECT_EQ(end.status, 0) << c.file;
      EXPECT_EQ(analyzing_frames(run.host).size(), static_cast<std::size_t>(c.parks)) << c.file;
    } else {
      EXPECT_NE(end.status, 0) << c.file;
      EXPECT_TRUE(end.message.starts_with("Input past end of file in line 56 ")) << end.message;
    }
  }
}

TEST(Loading, AQuotedNameKeepsItsCommaAndAnUnquotedOneShiftsTheFields) {
  Scenario quoted;
  load(quoted, "\"Lake, North\"\r\n2,5\r\n7,8\r\n{{END}}\r\n");
  EXPECT_EQ(analyzing_frames(quoted.host).size(), 1u);

  Scenario unquoted;
  // "Lake" is the name, " North" the class (no digits: 0), and every field
  // after moves one place on, until a number is due past the end.
  ProgramEnd end = load(unquoted, "Lake, North\r\n2,5\r\n7,8\r\n{{END}}\r\n");
  EXPECT_TRUE(end.message.starts_with("Input past end of file in line 56 ")) << end.message;
}

TEST(Loading, TheCounterShowsTheParksReadSoFar) {
  // A file without its marker ends at the next name with the counter on
  // screen: " 7" from column 39, " 84" from column 38.
  struct Case {
    int parks;
    int column;
  };
  for (auto [parks, column] : {Case{7, 39}, Case{84, 38}}) {
    Scenario run;
    std::string file = testing::park_file(testing::numbered_parks(parks));
    file.resize(file.size() - std::string("{{END}}\r\n").size());
    ProgramEnd end = load(run, file);
    EXPECT_NE(end.status, 0);
    const auto& report = run.host.frame_at_key(1);
    std::string counter = number_to_text(static_cast<std::int16_t>(parks));
    EXPECT_EQ(report.row_text(11), std::string(static_cast<std::size_t>(column - 1), ' ') + counter) << parks;
  }
}

TEST(Loading, FilesThatEndTheRun) {
  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {"Big\r\n1,40000\r\n1,1\r\n{{END}}\r\n", "Overflow"},
      {"Odd\r\n1.5%,1\r\n1,1\r\n{{END}}\r\n", "Type mismatch"},
  };
  for (const Case& c : cases) {
    Scenario run;
    ProgramEnd end = load(run, c.file);
    EXPECT_TRUE(end.message.starts_with(c.error + " in line 56 of module KSTVPK20")) << end.message;
  }
}

TEST(Loading, MoreParksThanTheTableHoldsStopBeforeWritingPastIt) {
  // 99 parks and the marker fill slots 1 to 100; one park more does not fit.
  Scenario fits;
  ProgramEnd end = load(fits, testing::park_file(testing::numbered_parks(99)));
  // They load; it is the list that cannot draw an 86th name.
  EXPECT_TRUE(end.message.starts_with("Illegal function call in line 56 ")) << end.message;

  Scenario too_many;
  end = load(too_many, testing::park_file(testing::numbered_parks(100)));
  EXPECT_TRUE(end.message.starts_with("Subscript out of range in line 56 ")) << end.message;
}

}  // namespace
}  // namespace kpg
