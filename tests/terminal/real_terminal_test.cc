// The guide itself in a real terminal (tmux): what the terminal shows, the
// keys it sends, and the terminal's state after every way out.
#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>
#include <algorithm>

#include "datafile/field_reader.h"
#include "tests/support/programs.h"
#include "tests/support/pseudo_terminals.h"
#include "tests/support/temp_folder.h"
#include "tests/support/writable_home.h"
#include "tests/terminal/tmux_session.h"
#include "tests/terminal/wrapped_guide.h"

namespace kpg::testing {
namespace {

using Screen = TmuxSession::Screen;

// Strips blanks only, not tabs or line ends. A text of blanks alone comes back empty, so a blank
// row compares equal to "".
std::string trim_right(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string trim(const std::string& text) {
  // A blank or empty text has no first character to start from, and substr(npos) would throw, so
  // that case is answered before the cut.
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : trim_right(text.substr(first));
}

/// The 256-colour entries the terminal shows the PC colours in: light grey
/// AA AA AA is grey 168 (248), light blue 55 55 FF is 5F 5F FF (63), black 16.
constexpr int kLightGrey = 248;
constexpr int kLightBlue = 63;
constexpr int kBlack = 16;

// One glyph in one cell, but three bytes in UTF-8, which matters wherever a row is cut by bytes.
// In a locale without UTF-8 the list shows ">" instead, so the helpers that look for this glyph do
// not serve there.
constexpr std::string_view kPointer = "\u25BA";

class RealTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
    // The guide's tones here go to the sound device SDL chooses.
    KPG_SKIP_WITHOUT_WRITABLE_HOME("the sound server's client");
    guide_ = binary_dir() / "parkguide";
    ASSERT_TRUE(std::filesystem::exists(guide_)) << guide_ << " is not built";
  }

  /// Starts the guide on the bundled data in a terminal of that size,
  /// through a wrapper that records the terminal's modes before and after
  /// and prints "tty=same" or "tty=changed" and "exit=<status>" when the
  /// guide has ended. `environment` sets the locale and the terminal type.
  void start(int columns, int rows, const std::string& environment = "LC_ALL=C.UTF-8 TERM=tmux-256color") {
    // The new session is made before the assignment drops the old one, so a test may call start
    // again and again. All of its runs share the one folder.
    session_ = start_wrapped_guide(folder_.path(), columns, rows, environment, guide_,
                                   std::filesystem::path(KPG_SOURCE_DIR) / "data");
    // A failed ASSERT here leaves only start, not the test that called it; the caller goes on to
    // its own next check.
    ASSERT_TRUE(session_->started());
  }

  pid_t guide_pid() const { return wrapped_guide_pid(folder_.path()); }

  TmuxSession& session() { return *session_; }

  // Rows and columns count from 1. The lambda may hold its arguments by reference because wait_for
  // is done with it before this method returns.
  bool wait_for_text(int row, int column, std::string_view text) {
    return session_->wait_for([&](const Screen& screen) { return text_at(screen, row, column, text); });
  }

  bool wait_for_title() { return wait_for_text(2, 22, "Kestovarrien Provincial Parks Guide"); }
  /// Starts the guide at 80 x 43 and takes it past the title to the list.
  bool open_list() {
    start(80, 43);
    // Failures come back as false instead of being asserted here, so that the calling test stops
    // at once and can print the screen it got.
    if (!wait_for_title()) return false;
    session_->type("x");
    return wait_for_pointer_at(1);
  }
  // Succeeds once the pointer stands on this row and on no other row from 1 to 42, so a screen
  // caught halfway through a move is not taken for the finished one.
  bool wait_for_pointer_at(int row) {
    return session_->wait_for([&](const Screen& screen) {
      // For row 2, row 1 must lack the pointer (false == false) and row 2 must have it (true ==
      // true); the first row that disagrees makes the wait look again.
      for (int other = 1; other <= 42; ++other)
        if (text_at(screen, other, 1, kPointer) != (other == row)) return false;
      return true;
    });
  }

  /// Waits for the wrapper's report.
  using Ending = GuideEnding;
  Ending wait_for_end() { return wait_for_wrapped_guide_end(*session_); }

  /// The park list needs the bundled park file.
  bool have_park_file() const { return std::filesystem::exists(std::filesystem::path(KPG_SOURCE_DIR) / "data" / "KSTVPARK.DAT"); }

  // Call it after wait_for_end, while the session still lives. The modes come from the wrapper's
  // comparison, the other two from tmux itself. They are EXPECTs, so one failure does not hide the
  // others.
  void expect_terminal_as_found(const Ending& ending) {
    EXPECT_EQ("same", ending.tty) << "the terminal's modes changed";
    EXPECT_EQ("0", session_->format("#{alternate_on}")) << "still in full-screen mode";
    EXPECT_EQ("1", session_->format("#{cursor_flag}")) << "the cursor is still hidden";
  }

  TempFolder folder_;
  std::filesystem::path guide_;
  // Declared after folder_, so it is destroyed first: the terminal goes before the folder that the
  // wrapped run uses.
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(RealTerminal, TitleInLightGreyOnBlackAtItsPlaces) {
  start(80, 43);
  ASSERT_TRUE(wait_for_title()) << ::testing::PrintToString(session().screen());
  Screen screen = session().screen();
  // The leading blanks are part of the comparison: 21 of them put the title at column 22 and also
  // prove that nothing stands to its left.
  EXPECT_TRUE(text_at(screen, 2, 1, std::string(21, ' ') + "Kestovarrien Provincial Parks Guide"));
  EXPECT_TRUE(text_at(screen, 10, 1, std::string(17, ' ') + "Press H for help or any other key to start."));

  // A second capture, this time with the escape sequences, since the plain text carries no
  // colours.
  auto rows = shown_rows(session().screen(true));
  // Row 10 is the last one looked at below, so ten rows keep rows[row - 1] within the vector.
  ASSERT_GE(rows.size(), 10u);
  for (auto [row, from, length] : {std::tuple{2, 22, 35}, std::tuple{10, 18, 43}}) {
    // The last cell read has index from + length - 2: for the title 22 + 35 - 2 = 55, so the row
    // must hold at least 56 cells.
    ASSERT_GE(rows[row - 1].size(), static_cast<std::size_t>(from - 1 + length)) << row;
    for (int column = from; column < from + length; ++column) {
      const ShownCell& cell = rows[row - 1][column - 1];
      EXPECT_EQ(kLightGrey, cell.foreground) << "row " << row << " column " << column;
      EXPECT_EQ(kBlack, cell.background) << "row " << row << " column " << column;
      EXPECT_FALSE(cell.blink);
    }
  }
}

TEST_F(RealTerminal, HOnTheTitleShowsTheHelp) {
  start(80, 43);
  ASSERT_TRUE(wait_for_title());
  session().type("H");
  EXPECT_TRUE(wait_for_text(1, 1, "This program will tell you what services are available in each of"))
      << ::testing::PrintToString(session().screen());
}

TEST_F(RealTerminal, TooSmallATerminalGetsTheMessageAndStatusZero) {
  start(80, 24);
  // No key is sent: with 24 rows instead of 43 the guide has to end by itself. The screen is read
  // only after that, when both messages have been printed.
  Ending ending = wait_for_end();
  Screen screen = session().screen();
  EXPECT_TRUE(screen_has_line(screen, "This program requires EGA or better.")) << ::testing::PrintToString(screen);
  // What is wrong, on standard error, for a terminal so small that the
  // line above cannot be read.
  EXPECT_TRUE(screen_has_line(screen, "parkguide: the terminal has 80 x 24 cells; the guide needs at least 80 x 43"))
      << ::testing::PrintToString(screen);
  // The refusal counts as a normal end, so scripts that look at the status see 0.
  EXPECT_EQ(0, ending.status);
  expect_terminal_as_found(ending);
}

TEST_F(RealTerminal, TermSignalLeavesTheTerminalAsFound) {
  start(80, 43);
  ASSERT_TRUE(wait_for_title());
  // Shows that the guide really was in full-screen mode before the signal; without this, finding
  // the mode off afterwards would prove nothing.
  EXPECT_EQ("1", session().format("#{alternate_on}"));
  // kill takes 0 and negative numbers as groups of processes, the test's own among them, so a pid
  // that was not found must stop the test here.
  ASSERT_GT(guide_pid(), 0);
  ASSERT_EQ(0, kill(guide_pid(), SIGTERM));
  Ending ending = wait_for_end();
  // The shell's convention for an end by signal: 128 + 15 = 143.
  EXPECT_EQ(128 + SIGTERM, ending.status);
  expect_terminal_as_found(ending);
}

TEST_F(RealTerminal, ListDetailPageAndBack) {
  if (!have_park_file()) GTEST_SKIP() << "no park file in data/";
  ASSERT_TRUE(open_list()) << ::testing::PrintToString(session().screen());
  auto rows = shown_rows(session().screen(true));
  ASSERT_FALSE(rows.empty());
  ASSERT_FALSE(rows[0].empty());
  // The first cell of row 1 holds the pointer, as open_list has just made sure.
  EXPECT_EQ(kLightBlue, rows[0][0].foreground);
  EXPECT_EQ(kBlack, rows[0][0].background);
  // Columns 2 to 40 of the second row, without the pointer's column. The cut counts bytes, so it
  // is made while the pointer is on row 1; on the pointer's own row the three-byte glyph would
  // shift it.
  std::string second_park = trim_right(row_of(session().screen(), 2).substr(1, 39));
  ASSERT_FALSE(second_park.empty());

  session().send("Down");
  ASSERT_TRUE(wait_for_pointer_at(2)) << ::testing::PrintToString(session().screen());
  // Taken after the move, so that the comparison further down also proves that the pointer comes
  // back to row 2 and not to the top.
  Screen list = session().screen();

  session().send("Enter");
  ASSERT_TRUE(session().wait_for([](const Screen& screen) {
    return trim_right(row_of(screen, 42)) == "Press <M> for a map, or any other key for list of parks.";
  })) << ::testing::PrintToString(session().screen());
  Screen detail = session().screen();
  // The heading may be indented, so blanks go from both ends here, while the list's name needed
  // only its right end trimmed.
  EXPECT_EQ(second_park, trim(row_of(detail, 1)));

  session().type("x");
  ASSERT_TRUE(wait_for_pointer_at(2)) << ::testing::PrintToString(session().screen());
  EXPECT_EQ(list, session().screen()) << "the list is not as it was";

  // On the list Escape ends the guide; on the title it is a key like any other and leads to the
  // list.
  session().send("Escape");
  Ending ending = wait_for_end();
  EXPECT_EQ(0, ending.status);
  expect_terminal_as_found(ending);
}

// tmux takes the kitty graphics query (an APC string) for the pane's
// title, and shows no pictures anyway: nothing of any query is left, on the
// screen or in the title, whatever TERM says beneath it.
TEST_F(RealTerminal, NothingOfAQueryIsLeftInThePaneOrItsTitle) {
  for (const char* term : {"tmux-256color", "xterm-kitty", "xterm-256color"}) {
    SCOPED_TRACE(term);
    start(80, 43, std::string("LC_ALL=C.UTF-8 TERM=") + term);
    ASSERT_TRUE(wait_for_title()) << ::testing::PrintToString(session().screen());
    session().send("Escape");  // the title's key; the load begins
    ASSERT_TRUE(wait_for_pointer_at(1)) << ::testing::PrintToString(session().screen());
    session().send("Escape");
    const Ending ending = wait_for_end();
    EXPECT_EQ(0, ending.status);
    // Asked after the guide has ended: a title set by a stray string would still be on the pane.
    const std::string title = session().format("#{pane_title}");
    std::string screen;
    // The line end between rows keeps the end of one row and the start of the next from forming a
    // fragment that is not there.
    for (const std::string& row : session().screen()) screen += row + "\n";
    // Fragments without their escape byte, because a terminal that does not know a sequence may
    // swallow that byte and print the rest. "$q" belongs to the cursor shape query, "[?u" to the
    // keyboard query, and "rgb:" to the answer about a colour.
    for (const char* query : {"Gi=", "a=q", "AAAA", "$q", "rgb:", "[?u", ">0q"}) {
      EXPECT_EQ(std::string::npos, title.find(query)) << query << " in the title " << title;
      EXPECT_EQ(std::string::npos, screen.find(query)) << query << " on the screen:\n" << screen;
    }
  }
}

TEST_F(RealTerminal, ASmallerTerminalShowsANoticeAndTheListComesBack) {
  if (!have_park_file()) GTEST_SKIP() << "no park file in data/";
  ASSERT_TRUE(open_list()) << ::testing::PrintToString(session().screen());
  Screen list = session().screen();
  // Only the height falls below the minimum; 80 columns would still do.
  session().tmux({"resize-window", "-x", "80", "-y", "30"});
  EXPECT_TRUE(wait_for_text(1, 1, "Please make the terminal at least 80 x 43")) << ::testing::PrintToString(session().screen());
  session().tmux({"resize-window", "-x", "80", "-y", "43"});
  // The redraw follows the change of size at its own pace, so the test waits for the whole old
  // screen instead of comparing once.
  ASSERT_TRUE(session().wait_for([&](const Screen& screen) { return screen == list; }))
      << ::testing::PrintToString(session().screen());
  session().send("Down");  // and the program went on
  EXPECT_TRUE(wait_for_pointer_at(2));
  session().send("Escape");
  EXPECT_EQ(0, wait_for_end().status);
}

TEST_F(RealTerminal, CtrlZStopsAndFgRedrawsInFull) {
  if (!have_park_file()) GTEST_SKIP() << "no park file in data/";
  if (run_command({"bash", "--version"}).status != 0) GTEST_SKIP() << "no bash for job control";
  // An interactive shell, so that Ctrl+Z really stops the guide and fg
  // brings it back.
  session_ = std::make_unique<TmuxSession>(
      80, 43, "env LC_ALL=C.UTF-8 TERM=tmux-256color PS1='$ ' bash --norc --noprofile -i");
  // This shell stands in the wrapper's place, so there is no "tty=" or "exit=" report and
  // wait_for_end cannot be used; the test asks the shell for the status itself.
  ASSERT_TRUE(session_->started());
  // The shell parses this line, so both paths are quoted in case they hold blanks or special
  // characters.
  session().type(shell_quote(guide_.string()) + ' ' + shell_quote((std::filesystem::path(KPG_SOURCE_DIR) / "data").string()));
  session().send("Enter");
  ASSERT_TRUE(wait_for_title());
  session().type("x");
  ASSERT_TRUE(wait_for_pointer_at(1));
  session().send("Down");
  ASSERT_TRUE(wait_for_pointer_at(2));
  Screen list = session().screen();

  session().send("C-z");
  // The shell prints its job notice once it has the terminal back, so the modes read next are
  // those of the stopped state. The word is searched for within the row, since the notice also
  // holds the job's number and command.
  ASSERT_TRUE(session().wait_for([](const Screen& screen) {
    for (const std::string& line : screen)
      if (line.find("Stopped") != std::string::npos) return true;
    return false;
  })) << ::testing::PrintToString(session().screen());
  EXPECT_EQ("0", session().format("#{alternate_on}"));
  EXPECT_EQ("1", session().format("#{cursor_flag}"));

  session().type("fg");
  session().send("Enter");
  ASSERT_TRUE(session().wait_for([&](const Screen& screen) { return screen == list; }))
      << ::testing::PrintToString(session().screen());
  session().send("Down");
  // Row 3, one below the row where the guide was stopped: its position outlived the stop.
  EXPECT_TRUE(wait_for_pointer_at(3));
  session().send("Escape");
  // Until the guide has left the full screen it might still read the keys, so the command is typed
  // only after that.
  ASSERT_TRUE(session().wait_for_format("#{alternate_on}", "0"));
  // fg returns the status of the job it resumed, so $? is the guide's. The typed line shows "$?"
  // and not a number, so only the command's output can match "exit=0".
  session().type("echo \"exit=$?\"");
  session().send("Enter");
  EXPECT_TRUE(session().wait_for([](const Screen& screen) { return screen_has_line(screen, "exit=0"); }))
      << ::testing::PrintToString(session().screen());
}

// A terminal of 8 colours in a locale without UTF-8: the map in ASCII
// symbols of those colours, the dot in ANSI red.
TEST_F(RealTerminal, MapInAsciiAndEightColours) {
  if (!have_park_file()) GTEST_SKIP() << "no park file in data/";
  start(80, 43, "LC_ALL=C TERM=tmux");
  ASSERT_TRUE(wait_for_title());
  // open_list is of no use here, as it waits for the pointer's UTF-8 glyph.
  session().type("x");
  // The list's pointer in ASCII.
  ASSERT_TRUE(wait_for_text(1, 1, ">")) << ::testing::PrintToString(session().screen());
  const Screen list = session().screen();
  session().send("Enter");
  ASSERT_TRUE(session().wait_for([](const Screen& screen) {
    return trim_right(row_of(screen, 42)) == "Press <M> for a map, or any other key for list of parks.";
  }));
  session().type("m");
  // Kept outside the lambda so that the counts of the last screen looked at can be checked once
  // the wait is over.
  int drawn_rows = 0, red_cells = 0, non_ascii = 0, beyond_eight = 0;
  ASSERT_TRUE(session().wait_for(
      [&](const Screen& screen) {
        // Each look starts from zero; otherwise screens seen while the map was still being drawn
        // would add up.
        drawn_rows = red_cells = non_ascii = beyond_eight = 0;
        for (const std::vector<ShownCell>& row : shown_rows(screen)) {
          int symbols = 0;
          for (const ShownCell& cell : row) {
            // A first byte of 0x80 or more begins a multi-byte UTF-8 character. The cast is needed
            // because a signed char would be negative there and the test would not hold.
            non_ascii += static_cast<unsigned char>(cell.glyph[0]) >= 0x80;
            // A blank counts as drawn if its background is a colour other than 0, since a map cell
            // may be background alone.
            symbols += cell.glyph != " " || cell.background > 0;
            beyond_eight += cell.foreground > 7 || cell.background > 7;
            // A blank shows only its background and a symbol mainly its foreground, so red is
            // looked for in the one that is seen.
            red_cells += (cell.glyph == " " && cell.background == 1) || (cell.glyph != " " && cell.foreground == 1);
          }
          // At least 40 drawn cells, half of the 80 columns, make a map row; a short line of text
          // does not reach that.
          drawn_rows += symbols >= 40;
        }
        // Only the signs that the map is there end the wait. The faults are counted along the way
        // and checked afterwards, so a wrong symbol fails with its number and not as a timeout.
        return drawn_rows >= 20 && red_cells > 0;
      },
      std::chrono::seconds(10), /*escapes=*/true))
      << ::testing::PrintToString(session().screen(true));
  EXPECT_EQ(0, non_ascii);
  EXPECT_EQ(0, beyond_eight);
  EXPECT_LE(red_cells, 4) << "red beyond the dot's cells";
  session().type("x");
  ASSERT_TRUE(session().wait_for([&](const Screen& screen) { return screen == list; }));
  session().send("Escape");
  EXPECT_EQ(0, wait_for_end().status);
}

}  // namespace
}  // namespace kpg::testing

namespace kpg::testing {
namespace {

/// The names of the bundled parks that offer every service of `criteria`.
std::vector<std::string> bundled_parks_with(int criteria) {
  FieldReader reader(std::filesystem::path(KPG_SOURCE_DIR) / "data");
  reader.open_input("KSTVPARK.DAT");
  // Names stay in the order of the file, which the search test relies on when it compares row by
  // row.
  std::vector<std::string> names;
  for (;;) {
    std::string name = reader.read_text_field();
    // The end mark stands where a name would, with no numbers behind it, so it must be tested
    // before the number fields are read.
    if (name == "{{END}}") return names;
    // Every record has four numbers after its name. The unneeded ones are read too, because the
    // reader only moves forward field by field.
    reader.read_int_field();
    int services = reader.read_int_field();
    reader.read_int_field();
    reader.read_int_field();
    // Every wanted bit must be set: for criteria 5, services 7 give 7 & 5 = 5 and match, services
    // 4 give 4 and do not. Criteria 0 would match every park.
    if ((services & criteria) == criteria) names.push_back(name);
  }
}

TEST_F(RealTerminal, SearchListsTheMatchesAndAKeyGoesBackToTheList) {
  if (!have_park_file()) GTEST_SKIP() << "no park file in data/";
  ASSERT_TRUE(open_list()) << ::testing::PrintToString(session().screen());
  Screen list = session().screen();

  session().type("s");  // the S key alone: the list forces Caps Lock on
  // tmux drops the prompt's trailing blank.
  ASSERT_TRUE(wait_for_text(15, 1, "Enter search criteria:")) << ::testing::PrintToString(session().screen());
  EXPECT_TRUE(text_at(session().screen(), 1, 1, "   1: Campsites"));
  session().type("1");
  session().send("Enter");
  // Choice 1 of the menu is the lowest bit of the services.
  const std::vector<std::string> expected = bundled_parks_with(1);
  ASSERT_FALSE(expected.empty());
  // At most 40 names are compared; with more matches the earlier ones have scrolled away and the
  // last 40 are left above the prompt.
  const int last_row = static_cast<int>(std::min<std::size_t>(expected.size(), 40));
  ASSERT_TRUE(wait_for_text(last_row + 1, 1, "Press any key.")) << ::testing::PrintToString(session().screen());
  Screen result = session().screen();
  // With 50 matches, row 1 is index 50 - 40 + 1 - 1 = 10 and row 40 is index 49; with 12 matches,
  // row 1 is index 0.
  for (int row = 1; row <= last_row; ++row)
    EXPECT_EQ(expected[expected.size() - static_cast<std::size_t>(last_row) + static_cast<std::size_t>(row) - 1],
              trim_right(row_of(result, row))) << "row " << row;

  session().type("x");
  ASSERT_TRUE(session().wait_for([&](const Screen& screen) { return screen == list; }))
      << ::testing::PrintToString(session().screen());
  session().send("Escape");
  EXPECT_EQ(0, wait_for_end().status);
}

TEST_F(RealTerminal, MapShowsTheRedDotAndAKeyRedrawsTheList) {
  if (!have_park_file()) GTEST_SKIP() << "no park file in data/";
  ASSERT_TRUE(open_list()) << ::testing::PrintToString(session().screen());
  Screen list = session().screen();
  session().send("Enter");
  ASSERT_TRUE(session().wait_for([](const Screen& screen) {
    return trim_right(row_of(screen, 42)) == "Press <M> for a map, or any other key for list of parks.";
  }));
  session().type("m");
  // Inside tmux the map is drawn in coloured block symbols over most rows,
  // with the park's dot in pure red (256-colour entry 196).
  ASSERT_TRUE(session().wait_for(
      [](const Screen& screen) {
        int drawn_rows = 0;
        bool red = false;
        for (const std::string& line : screen) {
          // A row counts by an upper half, lower half or full block, or by its length: 80 plain
          // columns take far fewer than 400 bytes, while colour sequences for many cells take
          // more.
          drawn_rows += line.find("\u2580") != std::string::npos || line.find("\u2584") != std::string::npos ||
                        line.find("\u2588") != std::string::npos || line.size() > 400;
          // The ending is the same for a foreground (38;5;196) and a background (48;5;196), so the
          // dot is found whichever way it is drawn.
          red = red || line.find(";5;196m") != std::string::npos;
        }
        return red && drawn_rows >= 20;
      },
      std::chrono::seconds(10), /*escapes=*/true))
      << ::testing::PrintToString(session().screen(true));
  session().type("x");
  ASSERT_TRUE(session().wait_for([&](const Screen& screen) { return screen == list; }))
      << ::testing::PrintToString(session().screen());
  session().send("Escape");
  EXPECT_EQ(0, wait_for_end().status);
}

}  // namespace
}  // namespace kpg::testing
