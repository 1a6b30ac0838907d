// Data files that cannot be read, where they are read: the park file while
// loading, the map's palette and picture at the map. Each ends the run with
// the fatal report, shown on the screen and kept for standard error. (How
// the report over the map reads in a real terminal is the fault terminal
// test's.)
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/scenario.h"

namespace kpg {
namespace {

using testing::Scenario;

/// Whether `text` is on the text screen, read row after row as one line.
bool shows(const HeadlessHost::Frame& frame, const std::string& text) {
  std::string all;
  for (const TextCell& cell : frame.cells) all += static_cast<char>(cell.character);
  return all.find(text) != std::string::npos;
}

TEST(UnreadableFiles, EndTheRunWithTheReportOfTheirError) {
  struct Case {
    std::string_view name;
    std::string kind;
    bool at_map;
    std::string error;
  } cases[] = {
      {kParkFile, "fifo", false, "Path/File access error"},
      {kParkFile, "/dev/zero", false, "Path/File access error"},
      {kParkFile, "folder", false, "Path/File access error"},
      {kPaletteFile, "fifo", true, "Path/File access error"},
      {kPictureFile, "/dev/zero", true, "Path/File access error"},
      {kPictureFile, "missing", true, "File not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.kind);
    Scenario run;
    run.write_parks({{"Map Park", 1, 1, 10, 10}});
    run.copy_bundled_map();
    const std::filesystem::path file = run.folder() / c.name;
    std::filesystem::remove(file);
    if (c.kind == "fifo") {
      ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600));
    } else if (c.kind == "folder") {
      std::filesystem::create_directory(file);
    } else if (c.kind != "missing") {
      std::filesystem::create_symlink(c.kind, file);
    }
    // The title's key, then Enter and M at the list and the park's page.
    run.host.type(c.at_map ? "x<ret>m" : "x");
    run.host.type("y");  // the report's key
    const std::size_t report_key = c.at_map ? 3 : 1;

    const ProgramEnd end = run.run();
    EXPECT_EQ(end.status, 1);
    const std::string line = c.error + " in line " + (c.at_map ? "1" : "56") + " of module KSTVPK20 at address ";
    EXPECT_TRUE(end.message.starts_with(line)) << end.message;
    ASSERT_EQ(run.host.keys_left(), 0u) << "the run ended before the report took its key";
    const auto& report = run.host.frame_at_key(report_key);
    if (c.at_map) {
      // Drawn in the picture's pixels, over the map.
      EXPECT_EQ(report.mode, kGraphicsMode);
    } else {
      EXPECT_TRUE(shows(report, line)) << "the report's line is not on the screen";
      EXPECT_TRUE(shows(report, "Hit any key to return to system"));
    }
    EXPECT_EQ(run.host.last_frame().mode, kTextMode) << "the display is set back";
  }
}

}  // namespace
}  // namespace kpg
