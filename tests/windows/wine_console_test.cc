// The Windows program under Wine in a tmux pane: Wine's console draws the
// program's screen buffer on the pane, cells and colours as the program
// wrote them through the classic console API, and turns the keys tmux
// sends into the console's key events with their scan codes; the tones
// are recorded from a sound server of the test's own, which Wine plays
// into. Skipped where Wine, tmux or the cross-compiled program is missing
// (the recording, where pulseaudio is).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "host/audio/joined_wave.h"
#include "host/audio/square_wave.h"
#include "host/audio/tone_stream.h"
#include "host/windows/console_cells.h"
#include "tests/support/pipe_recorder.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/bundled_map.h"
#include "tests/terminal/tmux_session.h"
#include "tests/windows/wine_prefix.h"

namespace kpg::testing {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kProgram = KPG_WINDOWS_PROGRAM;
const std::filesystem::path kPrefix = KPG_WINE_PREFIX;
const std::filesystem::path kData = std::filesystem::path(KPG_SOURCE_DIR) / "data";
constexpr const char* kTitle = "Kestovarrien Provincial Parks Guide";
/// Wine starts a program in one to three seconds on a prefix that exists.
constexpr auto kStart = 30s;

bool contains(const TmuxSession::Screen& screen, const std::string& text) {
  for (const std::string& row : screen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

std::string joined(const TmuxSession::Screen& screen) {
  std::string out;
  for (const std::string& row : screen) out += row + "\n";
  return out;
}

/// A cell of the pane as tmux captured it: its character (UTF-8) and SGR
/// colours, -1 for the terminal's default.
struct PaneCell {
  std::string character;
  int foreground = -1;
  int background = -1;
};

/// The cells of one captured row (capture-pane -e), colours followed
/// through the SGR sequences tmux writes between them.
std::vector<PaneCell> pane_cells(const std::string& row) {
  std::vector<PaneCell> cells;
  int foreground = -1, background = -1;
  for (std::size_t at = 0; at < row.size();) {
    if (row[at] == '\x1b' && at + 1 < row.size() && row[at + 1] == '[') {
      const std::size_t end = row.find_first_of("ABCDEFGHJKSTfmsu", at + 2);
      if (end == std::string::npos) break;
      if (row[end] == 'm') {
        std::vector<int> numbers;
        std::string parameters = row.substr(at + 2, end - at - 2);
        if (parameters.empty()) parameters = "0";
        std::size_t from = 0;
        for (;;) {
          const std::size_t semicolon = parameters.find(';', from);
          numbers.push_back(std::atoi(parameters.substr(from, semicolon - from).c_str()));
          if (semicolon == std::string::npos) break;
          from = semicolon + 1;
        }
        for (std::size_t k = 0; k < numbers.size(); ++k) {
          const int n = numbers[k];
          if (n == 0) foreground = background = -1;
          else if (n >= 30 && n <= 37) foreground = n - 30;
          else if (n >= 90 && n <= 97) foreground = n - 90 + 8;
          else if (n == 39) foreground = -1;
          else if (n >= 40 && n <= 47) background = n - 40;
          else if (n >= 100 && n <= 107) background = n - 100 + 8;
          else if (n == 49) background = -1;
          else if ((n == 38 || n == 48) && k + 2 < numbers.size() && numbers[k + 1] == 5) {
            (n == 38 ? foreground : background) = numbers[k + 2];
            k += 2;
          }
        }
      }
      at = end + 1;
      continue;
    }
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(row[at]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    cells.push_back({row.substr(at, length), foreground, background});
    at += length;
  }
  return cells;
}

/// The terminal colour Wine's console gives console colour `colour`
/// (blue 1, green 2, red 4, intensity 8): the ANSI order has red and blue
/// the other way round.
int terminal_colour(int colour) { return (colour & 1 ? 4 : 0) | (colour & 2) | (colour & 4 ? 1 : 0) | (colour & 8); }

/// Whether a captured colour is the one expected. Wine's console writes
/// some colours as the terminal's defaults (light grey on black as a
/// reset, which also takes the background away until it next changes),
/// so a default colour is not judged: every colour it wrote is.
bool colour_matches(int captured, int console_colour) {
  return captured < 0 || captured == terminal_colour(console_colour);
}

class WineConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    if (run_command({"wine", "--version"}).status != 0) GTEST_SKIP() << "wine is not installed";
    if (!std::filesystem::exists(kProgram))
      GTEST_SKIP() << "no " << kProgram.filename().string()
                   << ": the windows preset was not built (no x86_64-w64-mingw32-g++-posix?)";
  }

  /// `program` started in `folder` with `arguments` (and the variables
  /// `environment` sets) in a pane of `columns` x `rows`; the pane stays
  /// after it ends, with its status.
  std::unique_ptr<TmuxSession> start(const std::filesystem::path& folder, const std::string& arguments, int columns = 80,
                                     int rows = 43, const std::filesystem::path& program = kProgram,
                                     const std::string& environment = "") {
    // No X display, so that Wine opens no window; the console's characters
    // in UTF-8, which Wine writes in the locale's encoding; Wine's sound
    // drivers off, as ALSA's complaints of a machine without a sound card
    // would be written over the pane (with sound_, its sound server's
    // driver alone); the prefix made for the tests, or prefix_; Wine's
    // messages off, or those trace_ names written to trace_file_.
    const std::string drivers_off = sound_ ? "winealsa.drv,wineoss.drv" : "winealsa.drv,winepulse.drv,wineoss.drv";
    const std::string command =
        "cd " + shell_quote(folder.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " + environment +
        " LC_ALL=C.UTF-8 WINEDLLOVERRIDES='mscoree,mshtml=;" + drivers_off + "=d'" +
        " WINEPREFIX=" + shell_quote(prefix_.string()) + " WINEDEBUG=" + (trace_.empty() ? "-all" : trace_) +
        " timeout --foreground 60 wine " + shell_quote(program.string()) + " " + arguments +
        (trace_.empty() ? "" : " 2>" + shell_quote(trace_file_.string())) + "; echo \"status $?\"; sleep 600";
    auto session = std::make_unique<TmuxSession>(columns, rows, command);
    EXPECT_TRUE(session->started());
    return session;
  }

  /// The prefix start() runs the program in, and whether with Wine's
  /// driver for a sound server (the one PULSE_SERVER names).
  std::filesystem::path prefix_ = kPrefix;
  bool sound_ = false;
  /// Wine's debug channels to trace (WINEDEBUG), into trace_file_.
  std::string trace_;
  std::filesystem::path trace_file_;

  static bool shows(const TmuxSession& session, const std::string& text, std::chrono::milliseconds limit = 10s) {
    return session.wait_for([&](const TmuxSession::Screen& screen) { return contains(screen, text); }, limit);
  }

  /// Presses `key` until `text` shows: again after a quarter second in
  /// which the screen did not change, for a screen that discards the keys
  /// typed before it waits (after a pause, or a tone), which it does not
  /// show. Once the screen changed the key was taken, and is not pressed
  /// again.
  static bool press_until(const TmuxSession& session, const std::string& key, const std::string& text) {
    auto pressed = std::chrono::steady_clock::now() - 1s;
    TmuxSession::Screen before;
    bool taken = false;
    return session.wait_for([&](const TmuxSession::Screen& screen) {
      if (contains(screen, text)) return true;
      if (!before.empty() && screen != before) taken = true;
      if (!taken && std::chrono::steady_clock::now() - pressed >= 250ms) {
        before = screen;
        session.send(key);
        pressed = std::chrono::steady_clock::now();
      }
      return false;
    });
  }
};

TEST_F(WineConsoleTest, TitleHelpListParkAndMapThenEscGivesTheConsoleBack) {
  TempFolder folder;
  const std::filesystem::path log = folder.path() / "debug.log";
  auto session = start(folder.path(), shell_quote(kData.string()), 80, 43, kProgram,
                       "KPG_DEBUG_LOG=" + shell_quote(log.string()));
  ASSERT_TRUE(shows(*session, "Press H for help or any other key to start.", kStart)) << joined(session->screen());
  // The guide's own buffer, under its own title.
  EXPECT_EQ(kTitle, session->format("#{pane_title}"));
  EXPECT_EQ(kTitle, row_of(session->screen(), 2).substr(21, 35));

  session->send("h");
  ASSERT_TRUE(shows(*session, "Press any key.")) << joined(session->screen());
  EXPECT_TRUE(contains(session->screen(), "help screen, or any other key to move on to the list of parks."));

  session->send("x");
  ASSERT_TRUE(session->wait_for([](const TmuxSession::Screen& screen) {
    return row_of(screen, 1).rfind("\u25BAAldrevane Gorge", 0) == 0;
  }, 20s)) << joined(session->screen());
  // 43 rows: the list's second column ends on the last.
  EXPECT_EQ(43, static_cast<int>(session->screen().size()));
  // The pointer in the PC's bright blue (9), which Wine's console gives
  // the terminal as its bright blue; the names in the default light grey.
  EXPECT_NE(std::string::npos, row_of(session->screen(true), 1).find("\x1b[94m\u25BA"))
      << row_of(session->screen(true), 1);

  // Down, by its scan code: the pointer on the second park (pressed again
  // if the list's tone was still sounding, which discards it).
  ASSERT_TRUE(press_until(*session, "Down", "\u25BAAmbrevel Forest")) << joined(session->screen());
  EXPECT_EQ(0u, row_of(session->screen(), 2).rfind("\u25BAAmbrevel Forest", 0));
  EXPECT_EQ(0u, row_of(session->screen(), 1).rfind(" Aldrevane Gorge", 0));

  session->send("Enter");
  ASSERT_TRUE(shows(*session, "Campsites:")) << joined(session->screen());
  EXPECT_NE(std::string::npos, row_of(session->screen(), 1).find("Ambrevel Forest"));

  // The map: half blocks over the whole 80 x 43, the park's dot in the
  // console's nearest to bright red.
  session->send("m");
  ASSERT_TRUE(session->wait_for([](const TmuxSession::Screen& screen) {
    int rows_with_blocks = 0;
    for (const std::string& row : screen) rows_with_blocks += row.find("\u2580") != std::string::npos;
    return rows_with_blocks >= 40;
  })) << joined(session->screen());
  // Cell for cell what the picture and the dot of the second park give.
  GraphicsScreen picture;
  load_bundled_map(picture);
  const auto [dot_x, dot_y] = bundled_dots().at(1);
  draw_dot(picture, dot_x, dot_y);
  const std::vector<ConsoleCell> expected = picture_cells(picture, 80, 43, pc_palette());
  // With the blanks at the rows' ends, which have colours too.
  std::istringstream captured(session->tmux({"capture-pane", "-p", "-e", "-N"}).output);
  TmuxSession::Screen map;
  for (std::string line; std::getline(captured, line);) map.push_back(line);
  ASSERT_EQ(43u, map.size());
  int wrong = 0, judged = 0;
  for (int row = 0; row < 43; ++row) {
    const std::vector<PaneCell> cells = pane_cells(map[static_cast<std::size_t>(row)]);
    for (int column = 0; column < 80; ++column) {
      const ConsoleCell& want = expected[static_cast<std::size_t>(row * 80 + column)];
      const bool block = want.character != u' ';
      const PaneCell got = column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)] : PaneCell{" "};
      const char* glyph = want.character == u'\u2580' ? "\u2580" : want.character == u'\u2584' ? "\u2584" : " ";
      const bool same = got.character == glyph &&
                        colour_matches(got.background, want.attributes >> 4) &&
                        (!block || colour_matches(got.foreground, want.attributes & 15));
      judged += got.background >= 0;
      if (!same && ++wrong <= 5)
        ADD_FAILURE() << "cell " << row + 1 << "," << column + 1 << ": '" << got.character << "' " << got.foreground
                      << " on " << got.background << ", expected attributes " << want.attributes;
    }
  }
  EXPECT_EQ(0, wrong);
  // Most of the map's cells have a background Wine wrote out.
  EXPECT_GT(judged, 80 * 43 * 3 / 4);
  // The dot's middle is in the console's nearest to pure red, its dark red
  // (ANSI red on the terminal).
  const int dot_row = (dot_y + 2) * 86 / 200 / 2, dot_column = (dot_x + 2) / 4;
  const std::vector<PaneCell> dot_cells = pane_cells(map[static_cast<std::size_t>(dot_row)]);
  ASSERT_GT(dot_cells.size(), static_cast<std::size_t>(dot_column));
  const PaneCell& dot = dot_cells[static_cast<std::size_t>(dot_column)];
  EXPECT_TRUE(dot.background == 1 || (dot.character != " " && dot.foreground == 1))
      << "'" << dot.character << "' " << dot.foreground << " on " << dot.background;
  // The console was asked for VT sequences: Wine's takes the mode but
  // stores a sequence's characters as cells, so the map is the 16 colours'
  // (the cells above), never its 24-bit VT text, which Wine would garble.
  std::ifstream log_file(log);
  const std::string log_text{std::istreambuf_iterator<char>(log_file), {}};
  EXPECT_NE(std::string::npos, log_text.find("VT sequences taken but written as text (a colour reset moved the cursor 4 cells); "
                                             "the map in the console's 16 colours"))
      << "the console's answer changed; a console that interprets them shows the map in 24 bits, which this test "
         "cannot read:\n" << log_text;

  // Any key: the list again, the pointer back on the first park.
  session->send("x");
  ASSERT_TRUE(session->wait_for([](const TmuxSession::Screen& screen) {
    return row_of(screen, 1).rfind("\u25BAAldrevane Gorge", 0) == 0;
  })) << joined(session->screen());

  session->send("Escape");
  ASSERT_TRUE(shows(*session, "status 0")) << joined(session->screen());
  // The user's buffer again: nothing of the guide's left on it, its title
  // given back.
  EXPECT_FALSE(contains(session->screen(), "Aldrevane")) << joined(session->screen());
  EXPECT_NE(kTitle, session->format("#{pane_title}"));
}

TEST_F(WineConsoleTest, TheUsersBufferIsShownAgainAsFoundAfterEscAndAfterTheReport) {
  // Wine's command interpreter writes a line into the console's buffer,
  // runs the guide in the same console, then writes the guide's status.
  TempFolder folder;
  std::filesystem::copy_file(kProgram, folder.path() / "parkguide.exe");
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "the report" : "Esc");
    const std::string data = missing ? (folder.path() / "nowhere").string() : kData.string();
    auto session = start(folder.path(),
                         "/c " + shell_quote("echo before the guide & parkguide.exe " + data + " & echo after %errorlevel%"),
                         80, 43, "cmd");
    ASSERT_TRUE(shows(*session, "Press H for help", kStart)) << joined(session->screen());
    EXPECT_FALSE(contains(session->screen(), "before the guide"));
    session->send("x");
    if (missing) {
      ASSERT_TRUE(shows(*session, "Hit any key to return to system")) << joined(session->screen());
      ASSERT_TRUE(press_until(*session, "x", "after 1")) << joined(session->screen());
    } else {
      ASSERT_TRUE(shows(*session, "\u25BAAldrevane Gorge", 20s)) << joined(session->screen());
      ASSERT_TRUE(press_until(*session, "Escape", "after 0")) << joined(session->screen());
    }
    const TmuxSession::Screen after = session->screen();
    // The buffer as it was, its cursor where it was: the report's line,
    // on standard error, follows on the next row.
    EXPECT_EQ("before the guide", row_of(after, 1)) << joined(after);
    if (missing) {
      EXPECT_EQ(0u, row_of(after, 2).rfind("Path not found in line 56 of module KSTVPK20", 0)) << joined(after);
      EXPECT_EQ("after 1", row_of(after, 3)) << joined(after);
    } else {
      EXPECT_EQ("after 0", row_of(after, 2)) << joined(after);
    }
    EXPECT_FALSE(contains(after, "Aldrevane")) << joined(after);
    EXPECT_FALSE(contains(after, "Hit any key")) << joined(after);
  }
}

TEST_F(WineConsoleTest, MissingFileEndsInTheFatalReportAndItsLineOnTheConsoleAsFound) {
  TempFolder folder;  // no data files in it
  auto session = start(folder.path(), "");
  ASSERT_TRUE(shows(*session, "Press H for help", kStart)) << joined(session->screen());
  session->send("x");
  const std::string report = "File not found in line 56 of module KSTVPK20 at address ";
  ASSERT_TRUE(shows(*session, report)) << joined(session->screen());
  EXPECT_TRUE(contains(session->screen(), "Hit any key to return to system"));
  // The report takes keys after a short pause.
  ASSERT_TRUE(press_until(*session, "x", "status 1")) << joined(session->screen());
  // The report's line again, on standard error, the guide's screen gone.
  const TmuxSession::Screen after = session->screen();
  EXPECT_EQ(0u, row_of(after, 1).rfind(report, 0)) << joined(after);
  EXPECT_FALSE(contains(after, "Hit any key")) << joined(after);
}

TEST_F(WineConsoleTest, FolderWithANameBeyondAsciiIsRead) {
  TempFolder folder;
  const std::filesystem::path data = folder.path() / "Parcs \u00e9t\u00e9 \u2013 \u30c7\u30fc\u30bf";
  std::filesystem::create_directory(data);
  for (const char* name : {"KSTVPARK.DAT", "KSTVMAP.DAT", "KSTVMAP.PIC"})
    std::filesystem::copy_file(kData / name, data / name);
  auto session = start(folder.path(), shell_quote(data.filename().string()));
  ASSERT_TRUE(shows(*session, "Press H for help", kStart)) << joined(session->screen());
  session->send("x");
  ASSERT_TRUE(shows(*session, "\u25BAAldrevane Gorge", 20s)) << joined(session->screen());
  session->send("Escape");
  EXPECT_TRUE(shows(*session, "status 0")) << joined(session->screen());
}

TEST_F(WineConsoleTest, SearchTakesANumberAndCtrlCInItsEntryBreaksOff) {
  TempFolder folder;
  auto session = start(folder.path(), shell_quote(kData.string()));
  ASSERT_TRUE(shows(*session, "Press H for help", kStart)) << joined(session->screen());
  session->send("x");
  ASSERT_TRUE(shows(*session, "\u25BAAldrevane Gorge", 20s)) << joined(session->screen());
  // Keys typed while the list's tone sounds are discarded.
  ASSERT_TRUE(press_until(*session, "s", "Enter search criteria:")) << joined(session->screen());
  // Electrical hookups: the 19 parks with them, Ambrevel Forest (3071)
  // first, Aldrevane Gorge (794) not among them.
  session->type("2048");
  session->send("Enter");
  // Every park is flashed on the working row, the matching ones kept.
  ASSERT_TRUE(shows(*session, "Press any key.", 20s)) << joined(session->screen());
  const TmuxSession::Screen found = session->screen();
  EXPECT_EQ(0u, row_of(found, 1).rfind("Ambrevel Forest", 0)) << joined(found);
  EXPECT_EQ(0u, row_of(found, 20).rfind("Press any key.", 0)) << joined(found);
  EXPECT_FALSE(contains(found, "Aldrevane Gorge")) << joined(found);
  // "Press any key." blinks, white on red (31 on 4; ANSI red is 1): the
  // console has no blinking, so the host draws it in its background in
  // the off phase.
  auto press_any_key_in = [&](int foreground) {
    return session->wait_for([&](const TmuxSession::Screen&) {
      const std::vector<PaneCell> cells = pane_cells(row_of(session->screen(true), 20));
      return cells.size() > 1 && cells[1].character == "r" && cells[1].foreground == foreground &&
             cells[1].background == 1;
    }, 3s);
  };
  EXPECT_TRUE(press_any_key_in(15)) << row_of(session->screen(true), 20);
  EXPECT_TRUE(press_any_key_in(1)) << row_of(session->screen(true), 20);
  EXPECT_TRUE(press_any_key_in(15)) << row_of(session->screen(true), 20);
  ASSERT_TRUE(press_until(*session, "x", "\u25BAAldrevane Gorge")) << joined(session->screen());

  ASSERT_TRUE(press_until(*session, "s", "Enter search criteria:")) << joined(session->screen());
  session->type("12");
  ASSERT_TRUE(shows(*session, "Enter search criteria: 12")) << joined(session->screen());
  // Wine's console on a terminal hears Ctrl+C as the terminal's interrupt,
  // which the program takes as the key it is on Windows.
  session->send("C-c");
  ASSERT_TRUE(shows(*session, "Enter search criteria: 12*Break*")) << joined(session->screen());
  ASSERT_TRUE(press_until(*session, "x", "status ")) << joined(session->screen());
  const TmuxSession::Screen after = session->screen();
  EXPECT_EQ("*Break*", row_of(after, 1)) << joined(after);
  EXPECT_EQ("status 1", row_of(after, 2)) << joined(after);
}

/// A tone as the debug log tells it.
struct LoggedTone {
  int frequency;
  long long length, at;
};
std::vector<LoggedTone> logged_tones(const std::filesystem::path& log) {
  std::vector<LoggedTone> tones;
  std::ifstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    LoggedTone tone{};
    const std::size_t at = line.find(" tone ");
    if (at != std::string::npos &&
        std::sscanf(line.c_str() + at, " tone %d Hz %lld us at %lld us", &tone.frequency, &tone.length, &tone.at) == 3)
      tones.push_back(tone);
  }
  return tones;
}

TEST_F(WineConsoleTest, ListTonesAreTimedAsOnLinuxAndTheDebugLogTellsThem) {
  TempFolder folder;
  const std::filesystem::path log = folder.path() / "debug.log";
  auto session = start(folder.path(), shell_quote(kData.string()), 80, 43, kProgram,
                       "KPG_DEBUG_LOG=" + shell_quote(log.string()));
  ASSERT_TRUE(shows(*session, "Press H for help", kStart)) << joined(session->screen());
  session->send("x");
  ASSERT_TRUE(shows(*session, "\u25BAAldrevane Gorge", 20s)) << joined(session->screen());
  auto log_text = [&] {
    std::ifstream file(log);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  // The list takes keys again once it started a key's tone: waited for in
  // the log.
  auto tones_logged = [&](std::size_t count) {
    return session->wait_for([&](const TmuxSession::Screen&) {
      const std::string text = log_text();
      std::size_t found = 0;
      for (std::size_t at = text.find(" tone "); at != std::string::npos; at = text.find(" tone ", at + 1)) ++found;
      return found >= count;
    });
  };
  ASSERT_TRUE(press_until(*session, "Down", "\u25BAAmbrevel Forest")) << joined(session->screen());
  ASSERT_TRUE(tones_logged(1)) << log_text();
  // A key the list does not handle: the 400 Hz beep, then the park's tone
  // again, joined to its end.
  session->type("q");
  ASSERT_TRUE(tones_logged(3)) << log_text();
  session->send("Escape");
  ASSERT_TRUE(shows(*session, "status 0")) << joined(session->screen()) << log_text();

  const std::vector<LoggedTone> tones = logged_tones(log);
  ASSERT_EQ(3u, tones.size()) << "tones in the log: " << tones.size();
  const long long park_tone = tone_units_to_micros(tone_units(0.75)).count();
  const long long beep = tone_units_to_micros(tone_units(2)).count();
  EXPECT_EQ(74, tones[0].frequency);
  EXPECT_EQ(park_tone, tones[0].length);
  EXPECT_EQ(400, tones[1].frequency);
  EXPECT_EQ(beep, tones[1].length);
  EXPECT_EQ(74, tones[2].frequency);
  EXPECT_EQ(tones[1].at + tones[1].length, tones[2].at);
}

// Without a sound device (Wine's drivers off), the program looks for one
// at the first tone and then not again for five seconds of tones, which
// go unheard; the first tone after that looks again. Counted at the calls
// into Wine's wave output, as Wine traces them.
TEST_F(WineConsoleTest, WithoutASoundDeviceTheDeviceIsLookedForOnceInFiveSecondsOfTones) {
  TempFolder folder;
  const std::filesystem::path log = folder.path() / "debug.log";
  trace_ = "+winmm";
  trace_file_ = folder.path() / "wine.trace";
  auto session = start(folder.path(), shell_quote(kData.string()), 80, 43, kProgram,
                       "KPG_DEBUG_LOG=" + shell_quote(log.string()));
  ASSERT_TRUE(shows(*session, "Press H for help", kStart)) << joined(session->screen());
  session->send("x");
  ASSERT_TRUE(shows(*session, "\u25BAAldrevane Gorge", 20s)) << joined(session->screen());
  auto openings = [&] {
    std::ifstream file(trace_file_);
    std::size_t count = 0;
    for (std::string line; std::getline(file, line);) count += line.find(":waveOutOpen ") != std::string::npos;
    return count;
  };
  // Down and Up through the list, a park's tone at each, for about two
  // seconds.
  const auto first = std::chrono::steady_clock::now();
  ASSERT_TRUE(press_until(*session, "Down", "\u25BAAmbrevel Forest")) << joined(session->screen());
  for (int move = 0; move < 4; ++move) {
    ASSERT_TRUE(press_until(*session, move % 2 == 0 ? "Up" : "Down",
                            move % 2 == 0 ? "\u25BAAldrevane Gorge" : "\u25BAAmbrevel Forest"))
        << joined(session->screen());
  }
  ASSERT_TRUE(eventually([&] { return openings() >= 1; }, 10s)) << "waveOutOpen never called";
  const std::size_t within = openings();
  // Past the retry time: the next tone looks again.
  std::this_thread::sleep_until(first + 5500ms);
  ASSERT_TRUE(press_until(*session, "Up", "\u25BAAldrevane Gorge")) << joined(session->screen());
  EXPECT_TRUE(eventually([&] { return openings() >= 2; }, 10s)) << "not looked for after the retry time";
  ASSERT_TRUE(press_until(*session, "Escape", "status 0")) << joined(session->screen());

  const std::vector<LoggedTone> tones = logged_tones(log);
  ASSERT_EQ(6u, tones.size());
  ASSERT_LT(tones[4].at, tones[0].at + 5'000'000) << "the first five tones took longer than the retry time";
  ASSERT_GE(tones[5].at, tones[0].at + 5'000'000);
  EXPECT_EQ(1u, within) << "looked for at more than one of the first five tones";
  EXPECT_EQ(2u, openings());
  std::ifstream log_file(log);
  const std::string log_text(std::istreambuf_iterator<char>(log_file), {});
  EXPECT_NE(std::string::npos, log_text.find("no sound device: waveOutOpen gave ")) << log_text;
}

/// The sounding stretches of a recording: the samples between silences
/// (a square wave is never 0 while it sounds).
std::vector<std::vector<std::int16_t>> sounding_stretches(const std::vector<std::int16_t>& samples) {
  std::vector<std::vector<std::int16_t>> stretches;
  bool sounding = false;
  for (std::int16_t sample : samples) {
    if (sample != 0 && !sounding) stretches.emplace_back();
    sounding = sample != 0;
    if (sounding) stretches.back().push_back(sample);
  }
  return stretches;
}

/// What the Linux hosts' sound makes of `tones` in 16-bit samples at
/// `rate`: a stretch for each run of tones that begin where the one before
/// ended, joined as they join them.
struct ExpectedStretch {
  std::vector<LoggedTone> tones;
  std::vector<std::int16_t> samples;
};
std::vector<ExpectedStretch> expected_stretches(const std::vector<LoggedTone>& tones, int rate) {
  const auto level = static_cast<std::int16_t>(std::lround(SquareWave::kAmplitude * 32767.0f));
  std::vector<ExpectedStretch> stretches;
  JoinedWave wave(rate);
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const bool joins =
        i > 0 && tones[i].at - (tones[i - 1].at + tones[i - 1].length) <= ToneStream::kJoinSlack.count();
    if (!joins) stretches.emplace_back();
    stretches.back().tones.push_back(tones[i]);
    std::vector<float> made(static_cast<std::size_t>(length_in_samples(Micros(tones[i].length), rate)));
    wave.fill_tone(tones[i].frequency, joins, made);
    for (float sample : made)
      stretches.back().samples.push_back(sample > 0 ? level : static_cast<std::int16_t>(-level));
  }
  return stretches;
}

/// The frequency `samples` (a square wave) sounds at, from its edges: two
/// a period.
double edge_frequency(std::span<const std::int16_t> samples, int rate) {
  std::size_t edges = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) edges += samples[i] != samples[i - 1];
  return static_cast<double>(edges) / 2 / (static_cast<double>(samples.size()) / rate);
}

// Where Wine has a sound device, the tones are heard on it as the Linux
// hosts make them: the sound server here is one of the test's own whose
// one output writes what it plays, on the system clock, into a pipe the
// test reads. The park's tone after Down, alone; then, for a key the list
// does not handle, the 400 Hz beep and the park's tone joined to it.
TEST_F(WineConsoleTest, ListTonesAreHeardOnWinesSoundDeviceAsTheLinuxHostsMakeThem) {
  const std::optional<std::filesystem::path> server = find_program("pulseaudio");
  if (!server) GTEST_SKIP() << "no pulseaudio (Debian package pulseaudio): the tones are not recorded";
  TempFolder folder;
  const std::filesystem::path sound = folder.path() / "sound";
  std::filesystem::create_directory(sound);
  PipeRecorder recorder(sound / "tones");
  ASSERT_TRUE(recorder.ready());
  constexpr int kRate = 48'000;
  const std::string socket = (sound / "native").string();
  // Not a null sink with its monitor: idle, it works two seconds ahead,
  // and a stream opened then is asked for nothing for tenths of a second
  // while Wine's device clock runs on and drops what waits, so the first
  // tone after every opening of the device was lost. The pipe's output
  // takes the samples as the system clock runs, in the player's format,
  // unconverted.
  Child server_process({server->string(), "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "-F", "/dev/null", "--log-target=stderr",
                        "--load=module-pipe-sink sink_name=tones file=" + (sound / "tones").string() +
                            " format=s16le rate=" + std::to_string(kRate) +
                            " channels=1 use_system_clock_for_timing=yes",
                        "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
                       {{"HOME", sound.string()}, {"XDG_RUNTIME_DIR", sound.string()}}, sound / "server.log");
  auto server_log = [&] {
    std::ifstream file(sound / "server.log");
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(socket); }, 10s))
      << "the sound server did not start:\n" << server_log();
  // Wine writes the sound devices it finds into the prefix's registry.
  WinePrefixCopy prefix(kPrefix, "sound");
  ASSERT_EQ("", prefix.error()) << "cannot copy the prefix";
  prefix_ = prefix.path();
  sound_ = true;

  const std::filesystem::path log = folder.path() / "debug.log";
  auto session = start(folder.path(), shell_quote(kData.string()), 80, 43, kProgram,
                       "PULSE_SERVER=" + shell_quote("unix:" + socket) +
                           " PULSE_COOKIE=" + shell_quote((sound / "cookie").string()) +
                           " KPG_DEBUG_LOG=" + shell_quote(log.string()));
  ASSERT_TRUE(shows(*session, "Press H for help", kStart)) << joined(session->screen());
  session->send("x");
  ASSERT_TRUE(shows(*session, "\u25BAAldrevane Gorge", 20s)) << joined(session->screen());
  auto recorded = [&] { return sounding_stretches(recorder.samples<std::int16_t>()); };
  // Sounded and over: stretches ended by a silence longer than the
  // device's buffers.
  auto heard = [&](std::size_t count) {
    return eventually([&] {
      const std::vector<std::int16_t> samples = recorder.samples<std::int16_t>();
      return sounding_stretches(samples).size() >= count && samples.size() > 4096 &&
             std::all_of(samples.end() - 4096, samples.end(), [](std::int16_t sample) { return sample == 0; });
    }, 10s);
  };
  ASSERT_TRUE(press_until(*session, "Down", "\u25BAAmbrevel Forest")) << joined(session->screen());
  EXPECT_TRUE(heard(1)) << "the park's tone was not heard: " << recorded().size() << " sounds\n" << server_log();
  // A key the list does not handle, typed again while the log shows no
  // beep for it: a program held up on a busy machine may still be in the
  // park's tone, which discards keys, after it was heard.
  const bool beeped = eventually([&] {
    if (logged_tones(log).size() >= 2) return true;
    session->type("q");
    return eventually([&] { return logged_tones(log).size() >= 2; }, 2s);
  }, 10s);
  EXPECT_TRUE(beeped) << "q never beeped";
  EXPECT_TRUE(heard(2)) << recorded().size() << " sounds\n" << server_log();
  ASSERT_TRUE(press_until(*session, "Escape", "status 0")) << joined(session->screen());

  std::ifstream log_file(log);
  const std::string log_text(std::istreambuf_iterator<char>(log_file), {});
  EXPECT_EQ(std::string::npos, log_text.find("no sound")) << log_text;
  const std::vector<LoggedTone> tones = logged_tones(log);
  ASSERT_EQ(3u, tones.size()) << log_text;
  const std::vector<ExpectedStretch> want = expected_stretches(tones, kRate);
  // The park's tone alone, the beep and the park's tone as one.
  ASSERT_EQ(2u, want.size()) << log_text;
  ASSERT_EQ(2u, want[1].tones.size()) << "the park's tone was not joined to the beep\n" << log_text;
  const std::vector<std::vector<std::int16_t>> got = recorded();
  ASSERT_EQ(want.size(), got.size()) << "a tone lost, parted from the one before or heard twice";
  for (std::size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE("sound " + std::to_string(k + 1));
    const std::vector<std::int16_t>& stretch = got[k];
    const std::vector<std::int16_t>& expected = want[k].samples;
    EXPECT_EQ(expected.size(), stretch.size()) << "cut short, or begun late";
    // Tone by tone, its frequency from its edges, within the two that its
    // ends may cut off.
    std::size_t from = 0;
    for (const LoggedTone& tone : want[k].tones) {
      const auto length = static_cast<std::size_t>(length_in_samples(Micros(tone.length), kRate));
      if (from + length > stretch.size()) break;
      const double seconds = static_cast<double>(length) / kRate;
      EXPECT_NEAR(edge_frequency(std::span(stretch).subspan(from, length), kRate), tone.frequency, 1 / seconds)
          << tone.frequency << " Hz from sample " << from;
      from += length;
    }
    // Sample for sample: the beep's last half period whole, the park's
    // tone beginning on the other sign straight after it.
    std::size_t same = 0;
    while (same < std::min(stretch.size(), expected.size()) && stretch[same] == expected[same]) ++same;
    EXPECT_EQ(same, expected.size()) << "the first " << same << " samples as made";
  }
}

TEST_F(WineConsoleTest, ZipHoldsTheProgramItsDataAndDocsAndTheProgramFindsItsDataBesideIt) {
  const std::filesystem::path config = kProgram.parent_path() / "CPackConfig.cmake";
  if (!std::filesystem::exists(config)) GTEST_SKIP() << "the windows preset was not configured";
  TempFolder folder;
  const CommandResult packed = run_command({"cpack", "-G", "ZIP", "--config", config.string(), "-B", folder.path().string()});
  ASSERT_EQ(0, packed.status) << packed.output;
  const std::string name = std::string("parkguide-") + KPG_VERSION + "-windows-x86_64";
  const std::filesystem::path zip = folder.path() / (name + ".zip");
  ASSERT_TRUE(std::filesystem::exists(zip)) << packed.output;
  const std::filesystem::path unpacked = folder.path() / "unpacked";
  std::filesystem::create_directory(unpacked);
  const CommandResult listed = run_command({"sh", "-c", "cd " + shell_quote(unpacked.string()) + " && cmake -E tar xvf " + shell_quote(zip.string())});
  ASSERT_EQ(0, listed.status) << listed.output;
  for (const char* file : {"parkguide.exe", "README.md", "LICENSE", "data/KSTVPARK.DAT", "data/KSTVMAP.DAT", "data/KSTVMAP.PIC"})
    EXPECT_TRUE(std::filesystem::is_regular_file(unpacked / name / file)) << file << " not in the zip:\n" << listed.output;
  for (const char* file : {"KSTVPARK.DAT", "KSTVMAP.DAT", "KSTVMAP.PIC"})
    EXPECT_EQ(std::filesystem::file_size(kData / file), std::filesystem::file_size(unpacked / name / "data" / file)) << file;

  // Started from a folder without parks and with no folder given, the
  // program reads the data beside it.
  const std::filesystem::path elsewhere = folder.path() / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  auto session = start(elsewhere, "", 80, 43, unpacked / name / "parkguide.exe");
  ASSERT_TRUE(shows(*session, "Press H for help", kStart)) << joined(session->screen());
  session->send("x");
  ASSERT_TRUE(shows(*session, "\u25BAAldrevane Gorge", 20s)) << joined(session->screen());
  session->send("Escape");
  EXPECT_TRUE(shows(*session, "status 0")) << joined(session->screen());
}

TEST_F(WineConsoleTest, ConsoleThatCannotShow43RowsGetsTheDisplayChecksMessage) {
  TempFolder folder;
  auto session = start(folder.path(), shell_quote(kData.string()), 80, 30);
  ASSERT_TRUE(shows(*session, "status 0", kStart)) << joined(session->screen());
  const TmuxSession::Screen screen = session->screen();
  EXPECT_EQ("This program requires EGA or better.", row_of(screen, 1)) << joined(screen);
  EXPECT_TRUE(contains(screen, "the console window has 80 x 30 cells")) << joined(screen);
}

}  // namespace
}  // namespace kpg::testing
