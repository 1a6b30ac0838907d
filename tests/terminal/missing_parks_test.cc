// The guide started in a folder without its data: the report line on
// standard error, and the hint naming the bundled parks only when no
// folder was asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/pseudo_terminals.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/tmux_session.h"

namespace kpg::testing {
namespace {

namespace fs = std::filesystem;

/// Runs the guide in an empty folder with `arguments` (shell words), takes
/// it past the title and the report, and returns its standard error's lines.
std::vector<std::string> error_lines_in_empty_folder(const TempFolder& folder, const std::string& arguments) {
  const fs::path empty = folder.path() / "empty";
  fs::create_directory(empty);
  const fs::path errors = folder.path() / "stderr.txt";
  const fs::path wrapper = folder.path() / "wrapper.sh";
  std::ofstream(wrapper) << "export LC_ALL=C.UTF-8 TERM=tmux-256color\n"
                         << "cd " << shell_quote(empty.string()) << '\n'
                         << shell_quote((binary_dir() / "parkguide").string()) << ' ' << arguments << " 2>"
                         << shell_quote(errors.string()) << '\n'
                         << "echo \"exit=$?\"\n"
                         << "exec sleep 600\n";
  TmuxSession session(80, 43, "sh " + shell_quote(wrapper.string()));
  EXPECT_TRUE(session.started());
  auto showing = [&](const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return session.wait_for(
        [&](const TmuxSession::Screen& screen) {
          for (const std::string& line : screen)
            if (line.find(text) != std::string::npos) return true;
          return false;
        },
        limit);
  };
  EXPECT_TRUE(showing("Kestovarrien Provincial Parks Guide")) << ::testing::PrintToString(session.screen());
  session.type("x");
  EXPECT_TRUE(showing("Hit any key to return to system")) << ::testing::PrintToString(session.screen());
  // The report empties the keyboard after it is shown, so a key sent at
  // once may be dropped: send one until the guide has ended.
  bool ended = false;
  for (int tries = 0; tries < 50 && !ended; ++tries) {
    session.type("y");
    ended = showing("exit=1", std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(ended) << ::testing::PrintToString(session.screen());
  std::ifstream file(errors);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

class MissingParks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
    ASSERT_TRUE(fs::exists(binary_dir() / "parkguide")) << "build parkguide first";
  }
  TempFolder folder_;
};

TEST_F(MissingParks, WithoutAFolderTheReportLineIsFollowedByTheBundledFolder) {
  const std::vector<std::string> lines = error_lines_in_empty_folder(folder_, "");
  ASSERT_EQ(2u, lines.size()) << ::testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].starts_with("File not found in line 56 of module KSTVPK20 at address ")) << lines[0];
  // Built in a folder of the source tree, the guide names that tree's data/,
  // and the command to try starts the program by the path it was started by.
  const std::string data = fs::canonical(fs::path(KPG_SOURCE_DIR) / "data").string();
  const std::string program = (binary_dir() / "parkguide").string();
  EXPECT_EQ("parkguide: no park file in this folder; the bundled parks are in " + data + " (try: " + program + " " +
                data + ")",
            lines[1]);
}

TEST_F(MissingParks, AFolderOnTheCommandLineGetsTheReportLineAlone) {
  for (const std::string& arguments : {std::string("."), shell_quote((folder_.path() / "empty").string())}) {
    const std::vector<std::string> lines = error_lines_in_empty_folder(folder_, arguments);
    ASSERT_EQ(1u, lines.size()) << arguments << ": " << ::testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].starts_with("File not found in line 56")) << lines[0];
  }
}

}  // namespace
}  // namespace kpg::testing
