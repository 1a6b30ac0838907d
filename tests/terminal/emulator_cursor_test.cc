// The cursor and the start-up queries in terminal emulators that send no
// lock states (urxvt, xterm, mlterm, Konsole), on a virtual display: where
// the terminal tells its cursor's colour (xterm), the cursor shows in
// light grey on the guide's black cells, whatever the terminal's own
// (black, with these terminals' black on white, or green as the user set
// it); the terminal's own cursor shape and colour, asked of it before and
// after the guide (DECRQSS, OSC 12), are the same afterwards; the shell's
// screen comes back pixel for pixel as it was (its text, no text of the
// guide's or of a query's, the terminal's colours, its cursor's place,
// shape and colour, which shows them also where the terminal tells
// neither); and nothing of any query is left on the screen (read back from
// urxvt through a perl extension of its own).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/pseudo_terminals.h"
#include "tests/support/temp_folder.h"
#include "tests/support/writable_home.h"
#include "tests/terminal/emulator_session.h"

namespace kpg::testing {
namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// Pixels of `screen`'s top-left 900 x 1000 for which `is` holds.
template <typename Test>
int pixels(const ScreenDump& screen, Test is) {
  int count = 0;
  for (int y = 0; y < std::min(1000, screen.height()); ++y) {
    for (int x = 0; x < std::min(900, screen.width()); ++x) {
      const std::uint32_t rgb = screen.rgb(x, y);
      count += is(static_cast<int>(rgb >> 16 & 255), static_cast<int>(rgb >> 8 & 255), static_cast<int>(rgb & 255));
    }
  }
  return count;
}
/// The list's pointer, the one light blue thing on it.
int pointer_pixels(const ScreenDump& screen) {
  return pixels(screen, [](int red, int green, int blue) { return blue > red + 40 && blue > green + 40; });
}
/// The cursor's light grey, AA AA AA (the text's is the nearest of 256, A8).
int cursor_pixels(const ScreenDump& screen) {
  return pixels(screen, [](int red, int green, int blue) { return red == 0xAA && green == 0xAA && blue == 0xAA; });
}
/// The red of the search's "Press any key." line.
int red_pixels(const ScreenDump& screen) {
  return pixels(screen, [](int red, int green, int blue) { return red > 120 && green < 40 && blue < 40; });
}

struct Emulator {
  const char* name;
  std::vector<std::string> command;  ///< the wrapper script follows
  bool read_back;                    ///< urxvt: the screen's text through the perl extension
  bool tells_colour;                 ///< answers OSC 12 ? (its cursor is set green first)
  bool konsole_profile = false;      ///< Konsole: a profile of 80 x 43 cells in a small font
};

/// How many pixels differ between `a` and `b`, and the box around them.
struct Difference {
  int pixels = 0;
  int left = 0, top = 0, right = -1, bottom = -1;
};
Difference difference(const ScreenDump& a, const ScreenDump& b) {
  Difference found;
  found.left = a.width(), found.top = a.height();
  for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
      if (a.rgb(x, y) == b.rgb(x, y)) continue;
      ++found.pixels;
      found.left = std::min(found.left, x), found.right = std::max(found.right, x);
      found.top = std::min(found.top, y), found.bottom = std::max(found.bottom, y);
    }
  }
  return found;
}
std::string describe(const Difference& difference) {
  return std::to_string(difference.pixels) + " pixels differ, from (" + std::to_string(difference.left) + ", " +
         std::to_string(difference.top) + ") to (" + std::to_string(difference.right) + ", " +
         std::to_string(difference.bottom) + ")";
}
void PrintTo(const Emulator& emulator, std::ostream* out) { *out << emulator.name; }

class EmulatorCursor : public ::testing::TestWithParam<Emulator> {};

TEST_P(EmulatorCursor, VisibleInLightGreyItsShapePutBackAndNoQueryLeft) {
  const Emulator& emulator = GetParam();
  if (!EmulatorSession::available(emulator.command[0])) GTEST_SKIP() << emulator.name << " or Xvfb is not installed";
  KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
  KPG_SKIP_WITHOUT_WRITABLE_HOME(emulator.name);
  const fs::path guide = binary_dir() / "parkguide";
  ASSERT_TRUE(fs::exists(guide)) << guide << " is not built";
  TempFolder folder;
  const fs::path dir = folder.path();
  // The terminal's answers to the shape and colour queries, as they
  // arrive, into a file.
  std::ofstream(dir / "ask.sh") << "old=$(stty -g)\n"
                                << "stty raw -echo min 0 time 5\n"
                                << "printf '\\033P$q q\\033\\\\\\033]12;?\\033\\\\\\033[c'\n"
                                << "dd bs=1 count=100 2>/dev/null > \"$1\"\n"
                                << "stty \"$old\"\n";
  // A line of the shell's on row 19 and the cursor below it, looked at
  // before the guide starts and after it ends, when the shell writes
  // nothing more. Without echo, which the guide gives back as it found
  // it, so that an Esc the test sent as the guide ended is not echoed.
  std::ofstream(dir / "wrapper.sh") << "cd " << shell_quote(dir.string()) << "\n"
                                    << "stty -echo\n"
                                    << (emulator.tells_colour ? "printf '\\033]12;green\\007'\n" : "")
                                    << "printf '\\033[19;1Hthe shell before the guide\\033[20;1H'\n"
                                    << "sh ask.sh before\n"
                                    << "touch asked\n"
                                    << "while [ ! -e go ]; do sleep 0.05; done\n"
                                    << shell_quote(guide.string()) << ' '
                                    << shell_quote((fs::path(KPG_SOURCE_DIR) / "data").string()) << "\n"
                                    << "echo $? > status\n"
                                    << "sh ask.sh after\n"
                                    << (emulator.read_back ? "printf '\\033]777;kpgdump;%s\\007' " + shell_quote((dir / "screen").string()) + "\n" : "")
                                    << "touch done\n"
                                    << "exec sleep 600\n";
  std::vector<std::string> command = emulator.command;
  if (emulator.read_back) {
    fs::create_directory(dir / "perl");
    std::ofstream(dir / "perl" / "kpgdump") << "sub on_osc_seq_perl {\n"
                                            << "  my ($self, $osc, $resp) = @_;\n"
                                            << "  return unless $osc =~ s/^kpgdump;//;\n"
                                            << "  open my $file, '>', $osc or return 1;\n"
                                            << "  print $file $self->ROW_t($_), \"\\n\" for $self->top_row .. $self->nrow - 1;\n"
                                            << "  close $file;\n"
                                            << "  1\n"
                                            << "}\n";
    command.insert(command.begin() + 1, {"-perl-lib", (dir / "perl").string(), "-pe", "kpgdump"});
  }
  command.insert(command.end(), {"sh", (dir / "wrapper.sh").string()});
  std::map<std::string, std::string> environment{{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"TERM", ""}, {"TMUX", ""},
                                                 {"COLORTERM", ""}, {"SDL_AUDIODRIVER", "dummy"},
                                                 // The sound library's D-Bus keeps what it allocates to the end.
                                                 {"ASAN_OPTIONS", "detect_leaks=0"},
                                                 {"KPG_DEBUG_LOG", (dir / "debug.log").string()}};
  if (emulator.konsole_profile) {
    // Its size and font come from a profile only, kept in a data folder of
    // the test's own (and its settings beside it, not the user's).
    fs::create_directories(dir / "konsole");
    std::ofstream(dir / "konsole" / "kpg.profile") << "[Appearance]\nFont=DejaVu Sans Mono,8,-1,5,50,0,0,0,0,0\n\n"
                                                   << "[General]\nName=kpg\nTerminalColumns=80\nTerminalRows=43\n";
    environment.insert({{"XDG_DATA_HOME", dir.string()}, {"XDG_CONFIG_HOME", dir.string()},
                        {"XDG_RUNTIME_DIR", dir.string()}, {"QT_QPA_PLATFORM", "xcb"}});
  }
  EmulatorSession session(command, environment);
  ASSERT_TRUE(session.started());
  auto log = [&] { return file_text(dir / "debug.log") + session.log(); };

  // The screen as the shell left it, once it looks as it did 2 s before
  // (Konsole's size notice has gone by then; a blinking cursor shows in
  // one of its phases), with the pointer over the window, which then draws
  // its cursor as focused, as it does for the keys to come.
  ASSERT_TRUE(eventually([&] { return fs::exists(dir / "asked"); }, std::chrono::seconds(60))) << session.log();
  ASSERT_TRUE(session.key("shift"));
  std::vector<std::pair<Clock::time_point, ScreenDump>> seen;
  std::optional<ScreenDump> shell;
  ASSERT_TRUE(eventually(
      [&] {
        std::optional<ScreenDump> now = session.display().screen();
        if (!now) return false;
        for (const auto& [when, earlier] : seen)
          if (Clock::now() - when >= std::chrono::seconds(2) && difference(earlier, *now).pixels == 0) shell = now;
        seen.emplace_back(Clock::now(), std::move(*now));
        return shell.has_value();
      },
      std::chrono::seconds(30)))
      << "the shell's screen never settled";
  seen.clear();
  std::ofstream(dir / "go") << "";

  ASSERT_TRUE(eventually([&] { return fs::exists(dir / "debug.log"); }, std::chrono::seconds(60))) << session.log();
  ASSERT_TRUE(eventually([&] { return file_text(dir / "debug.log").find("terminal:") != std::string::npos; },
                         std::chrono::seconds(30)))
      << log();
  ASSERT_TRUE(session.type("x"));
  ASSERT_TRUE(session.wait_for([](const ScreenDump& screen) { return pointer_pixels(screen) > 5; })) << log();
  // The search's line, its cursor a block with Ins (hidden before, as the
  // list hid it).
  ASSERT_TRUE(session.type("s"));
  ASSERT_TRUE(session.wait_for([](const ScreenDump& screen) { return pointer_pixels(screen) == 0; })) << log();
  ASSERT_TRUE(session.key("Insert"));
  if (emulator.tells_colour) {
    EXPECT_TRUE(session.wait_for([](const ScreenDump& screen) { return cursor_pixels(screen) > 20; },
                                 std::chrono::seconds(20)))
        << "no light grey cursor; " << log();
  }
  ASSERT_TRUE(session.type("1"));
  ASSERT_TRUE(session.key("Return"));
  ASSERT_TRUE(session.wait_for([](const ScreenDump& screen) { return red_pixels(screen) > 50; })) << log();
  ASSERT_TRUE(session.type("x"));
  ASSERT_TRUE(session.wait_for([](const ScreenDump& screen) { return pointer_pixels(screen) > 5; })) << log();
  // The list empties the keyboard after each key: Esc until it ends.
  bool ended = false;
  for (int tries = 0; tries < 50 && !ended; ++tries) {
    ASSERT_TRUE(session.key("Escape"));
    ended = eventually([&] { return fs::exists(dir / "done"); }, std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(ended) << log();

  // The answers up to the device attributes' end (an Esc sent as the
  // guide ended may follow them).
  auto answers = [&](const char* name) {
    std::string text = file_text(dir / name);
    const std::size_t attributes = text.find("\x1b[?");
    if (attributes != std::string::npos) text.erase(std::min(text.size(), text.find('c', attributes) + 1));
    return text;
  };
  EXPECT_EQ("0\n", file_text(dir / "status")) << log();
  // The shell's screen as it was: its line, no text of the guide's or of a
  // query's, the terminal's own colours, and its cursor where it stood in
  // its own shape and colour (in one of its phases, if it blinks).
  Difference last;
  const bool same = eventually(
      [&] {
        std::optional<ScreenDump> now = session.display().screen();
        if (!now) return false;
        last = difference(*shell, *now);
        return last.pixels == 0;
      },
      std::chrono::seconds(5));
  EXPECT_TRUE(same) << "the shell's screen is not as it was: " << describe(last) << "; " << log();
  const std::string before = answers("before"), after = answers("after");
  EXPECT_EQ(before, after) << "the cursor's shape or colour or the terminal's answers changed; " << log();
  if (emulator.tells_colour) {
    EXPECT_NE(std::string::npos, before.find("rgb:0000/ffff/0000")) << "the green cursor not told: " << before;
  }
  EXPECT_NE(std::string::npos, after.find("c")) << "the terminal did not answer after the guide";
  if (before.find("$r") != std::string::npos) {
    EXPECT_NE(std::string::npos, log().find("cursor shapes yes")) << "it tells its shape, so it takes shapes";
  }
  if (emulator.read_back) {
    ASSERT_TRUE(eventually([&] { return fs::exists(dir / "screen"); }, std::chrono::seconds(10)));
    const std::string screen = file_text(dir / "screen");
    EXPECT_NE(std::string::npos, screen.find("the shell before the guide")) << screen;
    for (const char* query : {"Gi=", "a=q", "AAAA", "$q", "rgb:", "112", "[?u", ">0q", "16t", "14t"})
      EXPECT_EQ(std::string::npos, screen.find(query)) << query << " on the screen:\n" << screen;
  }
}

// The search's entry cursor as mlterm draws it: before any map has been
// shown the entry's cursor lies below the cell (the list hid it) and shows
// only with Ins, as a block; after a map the normal underline is stored
// again, so the entry shows an underline with Ins off and a block with it
// on. The cursor is what lights the cell after the prompt, "Enter search
// criteria: " on row 15, on the guide's black cells; the cell's size comes
// from the guide's log, the grid's place from the list's pointer.
TEST(MltermEntryCursor, HiddenThenABlockAndAfterAMapAnUnderlineThenABlock) {
  if (!EmulatorSession::available("mlterm")) GTEST_SKIP() << "mlterm, xdotool or Xvfb is not installed";
  KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
  KPG_SKIP_WITHOUT_WRITABLE_HOME("mlterm");
  const fs::path guide = binary_dir() / "parkguide";
  ASSERT_TRUE(fs::exists(guide)) << guide << " is not built";
  TempFolder folder;
  const fs::path log_file = folder.path() / "debug.log";
  EmulatorSession session({"mlterm", "-g", "80x43", "-w", "9", "-e", guide.string(), (fs::path(KPG_SOURCE_DIR) / "data").string()},
                          {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"TERM", ""}, {"TMUX", ""}, {"COLORTERM", ""},
                           {"SDL_AUDIODRIVER", "dummy"},
                           // The sound library's D-Bus keeps what it allocates to the end.
                           {"ASAN_OPTIONS", "detect_leaks=0"}, {"KPG_DEBUG_LOG", log_file.string()}});
  ASSERT_TRUE(session.started());
  auto log = [&] { return file_text(log_file) + session.log(); };
  // The cell's size in pixels as the terminal told it.
  int width = 0, height = 0;
  ASSERT_TRUE(eventually(
      [&] {
        const std::string text = file_text(log_file);
        const std::size_t at = text.rfind(", cell ");
        return at != std::string::npos && std::sscanf(text.c_str() + at, ", cell %d x %d", &width, &height) == 2 &&
               width > 0 && height > 0 && text.find("round 2") != std::string::npos;
      },
      std::chrono::seconds(30)))
      << log();
  // The list's pointer stands in row 1, column 1: the grid's left edge and
  // the first row's middle.
  std::optional<ScreenDump> list;
  ASSERT_TRUE(session.type("x"));
  ASSERT_TRUE(list = session.wait_for([](const ScreenDump& screen) { return pointer_pixels(screen) > 5; })) << log();
  int left = list->width(), first_top = list->height(), first_bottom = -1;
  for (int y = 0; y < std::min(1000, list->height()); ++y) {
    for (int x = 0; x < std::min(900, list->width()); ++x) {
      const std::uint32_t rgb = list->rgb(x, y);
      const int red = rgb >> 16 & 255, green = rgb >> 8 & 255, blue = rgb & 255;
      if (blue > red + 40 && blue > green + 40) {
        left = std::min(left, x);
        first_top = std::min(first_top, y);
        first_bottom = std::max(first_bottom, y);
      }
    }
  }
  // Row 15's cell after the prompt, "Enter search criteria: ", column 24.
  const int cell_top = (first_top + first_bottom) / 2 - height / 2 + 14 * height;
  const int cell_left = left + 23 * width;

  // What lights that cell on the guide's black: nothing, a line in its
  // lower half, or more.
  enum class Seen { kNothing, kUnderline, kBlock };
  auto entry_cursor = [&](const ScreenDump& screen) {
    int first = -1;
    for (int y = cell_top; y < cell_top + height && first < 0; ++y) {
      for (int x = cell_left; x < cell_left + width; ++x) {
        const std::uint32_t rgb = screen.rgb(x, y);
        if ((rgb >> 16 & 255) + (rgb >> 8 & 255) + (rgb & 255) > 150) first = y;
      }
    }
    if (first < 0) return Seen::kNothing;
    return first - cell_top >= height / 2 ? Seen::kUnderline : Seen::kBlock;
  };
  // The entry's screen: the prompt's row lit left of the cell, no pointer.
  auto entry_shown = [&](const ScreenDump& screen) {
    if (pointer_pixels(screen) != 0) return false;
    for (int y = cell_top; y < cell_top + height; ++y)
      for (int x = left; x < cell_left - width; ++x)
        if (screen.rgb(x, y) != 0) return true;
    return false;
  };
  auto entry_shows = [&](Seen look) {
    return session.wait_for(
        [&](const ScreenDump& screen) { return entry_shown(screen) && entry_cursor(screen) == look; },
        std::chrono::seconds(20));
  };
  auto search = [&](const char* what, Seen insert_off) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(session.type("s"));
    EXPECT_TRUE(entry_shows(insert_off)) << "with Ins off; " << log();
    ASSERT_TRUE(session.key("Insert"));
    EXPECT_TRUE(entry_shows(Seen::kBlock)) << "with Ins on; " << log();
    ASSERT_TRUE(session.type("1"));
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(session.wait_for([](const ScreenDump& screen) { return red_pixels(screen) > 50; })) << log();
    ASSERT_TRUE(session.type("x"));
    ASSERT_TRUE(session.wait_for([](const ScreenDump& screen) { return pointer_pixels(screen) > 5; })) << log();
  };
  search("before a map", Seen::kNothing);
  // A park's page (its name on a light grey bar), its map (mostly sea,
  // far bluer than the pointer), and back to the list; each key once the
  // screen before it shows, as each screen drops the keys typed before.
  auto grey_bar = [](const ScreenDump& screen) {
    return pixels(screen, [](int red, int green, int blue) {
      return red == green && green == blue && red > 150 && red < 200;
    });
  };
  ASSERT_TRUE(session.key("Return"));
  ASSERT_TRUE(session.wait_for([&](const ScreenDump& screen) { return pointer_pixels(screen) == 0 && grey_bar(screen) > 300; }))
      << "no park's page; " << log();
  ASSERT_TRUE(session.type("m"));
  ASSERT_TRUE(session.wait_for([](const ScreenDump& screen) { return pointer_pixels(screen) > 20000; })) << "no map; " << log();
  ASSERT_TRUE(session.type("x"));
  ASSERT_TRUE(session.wait_for([](const ScreenDump& screen) {
    return pointer_pixels(screen) > 5 && pointer_pixels(screen) < 2000;
  })) << log();
  search("after a map", Seen::kUnderline);
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, EmulatorCursor,
    ::testing::Values(
        // By default urxvt keeps the rows scrolled off its alternate screen
        // in its scrollback (the search's results, when they run over,
        // which ncurses scrolls): the shell's screen would come back whole
        // but for the scrollbar. That is its setting, asked off here.
        Emulator{"urxvt", {"urxvt", "+ssr", "-geometry", "80x43", "-fn", "xft:DejaVu Sans Mono:size=8", "-e"}, true, false},
        Emulator{"xterm",
                 {"xterm", "-tn", "xterm-256color", "-geometry", "80x43", "-fa", "DejaVu Sans Mono", "-fs", "8", "-e"},
                 false, true},
        Emulator{"mlterm", {"mlterm", "-g", "80x43", "-w", "9", "-e"}, false, false},
        Emulator{"konsole",
                 {"konsole", "--nofork", "--separate", "--hide-menubar", "--hide-tabbar", "--profile", "kpg", "-e"},
                 false, false, true}),
    [](const ::testing::TestParamInfo<Emulator>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kpg::testing
