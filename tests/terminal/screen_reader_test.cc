// The guide in a real terminal (tmux) as a screen reader meets it: where
// the terminal's cursor stands after each frame, what text each frame
// writes last, and the reading mode's search, map and loading screen.
// What the guide writes is read from tmux's copy of the pane's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/screen_words.h"
#include "datafile/field_reader.h"
#include "tests/support/programs.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/tmux_session.h"

namespace kpg::testing {
namespace {

using Screen = TmuxSession::Screen;

struct Park {
  std::string name;
  int services = 0;
  int x = 0, y = 0;
};

std::filesystem::path data_folder() { return std::filesystem::path(KPG_SOURCE_DIR) / "data"; }

std::vector<Park> bundled_parks() {
  FieldReader reader(data_folder());
  reader.open_input("KSTVPARK.DAT");
  std::vector<Park> parks;
  for (;;) {
    Park park;
    park.name = reader.read_text_field();
    if (park.name == "{{END}}") return parks;
    reader.read_int_field();
    park.services = reader.read_int_field();
    park.x = reader.read_int_field();
    park.y = reader.read_int_field();
    parks.push_back(park);
  }
}

/// The runs of text in what a program wrote to a terminal, in order: what
/// is left between its control sequences and control characters.
std::vector<std::string> written_text(const std::string& bytes) {
  std::vector<std::string> runs(1);
  for (std::size_t at = 0; at < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c == 0x1b && at + 1 < bytes.size()) {
      const char kind = bytes[at + 1];
      at += 2;
      if (kind == '[') {
        while (at < bytes.size() && !(bytes[at] >= 0x40 && bytes[at] <= 0x7e)) ++at;
        ++at;
      } else if (kind == ']' || kind == 'P' || kind == '_') {
        while (at < bytes.size() && bytes[at] != '\a' && !(bytes[at] == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '\\')) ++at;
        at += at < bytes.size() && bytes[at] == '\a' ? 1 : 2;
      } else if (kind == '(' || kind == ')') {
        ++at;
      }
      if (!runs.back().empty()) runs.emplace_back();
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      if (!runs.back().empty()) runs.emplace_back();
      ++at;
      continue;
    }
    runs.back() += bytes[at++];
  }
  // Blanks alone are erasing, not text.
  std::vector<std::string> text;
  for (std::string& run : runs) {
    const std::size_t first = run.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    text.push_back(run.substr(first, run.find_last_not_of(' ') - first + 1));
  }
  return text;
}

/// The guide on the bundled data in an 80 x 43 tmux session, started only
/// once tmux copies the pane's output to a file.
class ScreenReader : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    if (!std::filesystem::exists(data_folder() / "KSTVPARK.DAT")) GTEST_SKIP() << "no park file in data/";
    parks_ = bundled_parks();
    ASSERT_GE(parks_.size(), 84u);
  }

  /// A new session for each start, each with its own output file.
  void start(const std::string& environment, const std::string& arguments = "") {
    session_.reset();
    const std::string run = std::to_string(++runs_);
    const std::filesystem::path go = folder_.path() / ("go" + run);
    const std::filesystem::path script = folder_.path() / ("guide" + run + ".sh");
    output_ = folder_.path() / ("written" + run);
    std::ofstream(script) << "while [ ! -e " << shell_quote(go.string()) << " ]; do sleep 0.02; done\n"
                          << "export LC_ALL=C.UTF-8 TERM=tmux-256color " << environment << "\n"
                          << shell_quote((binary_dir() / "parkguide").string()) << ' ' << arguments << ' '
                          << shell_quote(data_folder().string()) << "\nexec sleep 600\n";
    session_ = std::make_unique<TmuxSession>(80, 43, "sh " + shell_quote(script.string()));
    ASSERT_TRUE(session_->started());
    session_->tmux({"pipe-pane", "-o", "cat >> " + shell_quote(output_.string())});
    std::ofstream{go};
  }

  /// All the guide wrote so far.
  std::string output() const {
    std::ifstream in(output_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  bool wait_for_text(int row, int column, std::string_view text) {
    return session_->wait_for([&](const Screen& screen) { return text_at(screen, row, column, text); });
  }

  /// Past the title to the list, with the pointer on the first park.
  bool open_list() {
    if (!wait_for_text(10, 18, "Press H for help")) return false;
    session_->type("x");
    return wait_for_text(1, 1, "\u25BA" + parks_[0].name);
  }

  /// The pointer's row and column (1-based) for a place in the list.
  static std::pair<int, int> pointer_of(int place) { return place <= 42 ? std::pair{place, 1} : std::pair{place - 42, 40}; }

  TempFolder folder_;
  int runs_ = 0;
  std::filesystem::path output_;
  std::vector<Park> parks_;
  std::unique_ptr<TmuxSession> session_;
};

// After each frame the cursor is on the pointed name's first letter, and
// the frame's last text is that name: a screen reader says the park now
// pointed at, braille shows it.
TEST_F(ScreenReader, TheCursorStandsOnThePointedNameWrittenLast) {
  start("");
  ASSERT_TRUE(open_list()) << ::testing::PrintToString(session_->screen());
  const struct {
    const char* key;  ///< none for the list's first frame
    int place;
  } steps[] = {{nullptr, 1}, {"Down", 2}, {"Right", 44}, {"Left", 2}, {"Up", 1}, {"Up", 42}, {"Down", 1}, {"Left", 43}};
  std::size_t before = 0;
  for (const auto& step : steps) {
    const std::string what = step.key ? step.key : "the first frame";
    const std::string& name = parks_[static_cast<std::size_t>(step.place - 1)].name;
    if (step.key) session_->send(step.key);
    const int row = pointer_of(step.place).first, column = pointer_of(step.place).second;
    const std::string cursor = std::to_string(column) + "," + std::to_string(row - 1);
    const bool shown = session_->wait_for([&](const Screen& screen) {
      if (!text_at(screen, row, column, "\u25BA" + name)) return false;
      const std::vector<std::string> text = written_text(output().substr(before));
      return session_->format("#{cursor_x},#{cursor_y}") == cursor && !text.empty() && text.back() == name;
    });
    const std::vector<std::string> text = written_text(output().substr(before));
    EXPECT_TRUE(shown) << what << ": the cursor at " << session_->format("#{cursor_x},#{cursor_y}") << " for " << cursor
                       << ", the text written last " << ::testing::PrintToString(text);
    // The pointer the key moved away from was erased before: no text of
    // the frame but the name follows the new pointer.
    if (step.key) {
      ASSERT_GE(text.size(), 2u) << what;
      EXPECT_EQ("\u25BA", text[text.size() - 2]) << what << ": " << ::testing::PrintToString(text);
    }
    before = output().size();
  }
  EXPECT_EQ("0", session_->format("#{cursor_flag}")) << "the cursor stays hidden";
}

// The reading mode, by the variable or the option alike.
TEST_F(ScreenReader, TheReadingModesSearchWritesOnlyTheParksItLists) {
  start("PARKGUIDE_SCREEN_READER=1");
  ASSERT_TRUE(open_list());
  session_->type("s");
  ASSERT_TRUE(wait_for_text(15, 1, "Enter search criteria:"));
  session_->type("1536");
  const std::size_t before = output().size();
  session_->send("Enter");
  std::vector<std::string> listed;
  for (const Park& park : parks_)
    if ((park.services & 1536) == 1536) listed.push_back(park.name);
  ASSERT_GE(listed.size(), 2u);
  ASSERT_TRUE(wait_for_text(static_cast<int>(listed.size()) + 1, 1, "Press any key."))
      << ::testing::PrintToString(session_->screen());
  std::vector<std::string> names;  // every park name written, in order
  for (const std::string& run : written_text(output().substr(before)))
    if (std::any_of(parks_.begin(), parks_.end(), [&](const Park& park) { return park.name == run; })) names.push_back(run);
  EXPECT_EQ(listed, names);
  const Screen screen = session_->screen();
  for (int row = 1; row <= static_cast<int>(listed.size()); ++row) {
    std::string shown = row_of(screen, row);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(listed[static_cast<std::size_t>(row - 1)], shown) << row;
  }
}

TEST_F(ScreenReader, WithoutTheReadingModeTheSearchWritesTheParksItDrops) {
  start("");
  ASSERT_TRUE(open_list());
  session_->type("s");
  ASSERT_TRUE(wait_for_text(15, 1, "Enter search criteria:"));
  session_->type("1536");
  const std::size_t before = output().size();
  session_->send("Enter");
  ASSERT_TRUE(session_->wait_for([&](const Screen& screen) {
    for (const std::string& line : screen)
      if (line.starts_with("Press any key.")) return true;
    return false;
  }));
  // Parks the search drops flash past on its working row.
  std::size_t dropped = 0;
  for (const std::string& run : written_text(output().substr(before)))
    dropped += std::any_of(parks_.begin(), parks_.end(), [&](const Park& park) {
      return park.name == run && (park.services & 1536) != 1536;
    });
  EXPECT_GT(dropped, 0u);
}

TEST_F(ScreenReader, TheReadingModesMapCarriesItsLineAndTheLoadingNamesAreWhole) {
  for (const auto& [environment, arguments] : {std::pair{"PARKGUIDE_SCREEN_READER=1", ""}, std::pair{"", "--screen-reader"}}) {
    SCOPED_TRACE(std::string(environment) + arguments);
    start(environment, arguments);
    ASSERT_TRUE(open_list());
    // Every name the loading screen showed was written whole.
    const std::vector<std::string> text = written_text(output());
    for (const Park& park : parks_)
      EXPECT_NE(text.end(), std::find(text.begin(), text.end(), park.name)) << park.name;

    session_->send("Down");
    ASSERT_TRUE(wait_for_text(2, 1, "\u25BA"));
    session_->send("Enter");
    ASSERT_TRUE(wait_for_text(42, 1, "Press <M>"));
    session_->type("m");
    const Park& park = parks_[1];
    const std::string line =
        "Map of the province: " + park.name + " marked in " + place_in_words(park.x + 2, park.y + 2) + ".";
    EXPECT_TRUE(wait_for_text(43, 1, line)) << ::testing::PrintToString(session_->screen());
    EXPECT_EQ(line, written_text(output()).back()) << "the line is written after the picture";
    // Drawn again in a larger terminal, the picture and its line both.
    session_->tmux({"resize-window", "-x", "90", "-y", "46"});
    EXPECT_TRUE(session_->wait_for([&](const Screen& screen) {
      return text_at(screen, 43, 1, line) && session_->format("#{cursor_x},#{cursor_y}") == "0,42";
    })) << ::testing::PrintToString(session_->screen());
    session_->type("x");
    ASSERT_TRUE(wait_for_text(1, 1, "\u25BA" + parks_[0].name));
    EXPECT_FALSE(text_at(session_->screen(), 43, 1, "Map of")) << "the list again, without the line";
  }
}

TEST_F(ScreenReader, WithoutTheReadingModeTheMapHasNoLine) {
  start("");
  ASSERT_TRUE(open_list());
  session_->send("Enter");
  ASSERT_TRUE(wait_for_text(42, 1, "Press <M>"));
  session_->type("m");
  ASSERT_TRUE(session_->wait_for([](const Screen& screen) {
    return std::count_if(screen.begin(), screen.end(), [](const std::string& line) { return line.find("\u2580") != std::string::npos || line.find("\u2584") != std::string::npos; }) >= 20;
  })) << ::testing::PrintToString(session_->screen());
  for (const std::string& line : session_->screen()) EXPECT_EQ(std::string::npos, line.find("Map of the province"));
}

TEST_F(ScreenReader, NoColourDrawsTheTextWithoutColours) {
  start("NO_COLOR=1");
  ASSERT_TRUE(open_list());
  // The pointer is light blue and the names light grey, in colour.
  std::vector<std::vector<ShownCell>> rows = shown_rows(session_->screen(true));
  ASSERT_GE(rows.size(), 2u);
  for (const auto& row : {rows[0], rows[1]})
    for (const ShownCell& cell : row) {
      EXPECT_EQ(-1, cell.foreground) << cell.glyph;
      EXPECT_EQ(-1, cell.background) << cell.glyph;
    }
}

}  // namespace
}  // namespace kpg::testing
