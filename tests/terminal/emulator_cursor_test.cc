// The cursor and the start-up queries in terminal emulators that send no
// lock states and show no kitty images (urxvt, xterm, mlterm), on a virtual
// display: where the terminal tells its cursor's colour (xterm), the cursor
// shows in light grey on the guide's black cells, whatever the terminal's
// own (black, with these terminals' black on white, or green as the user
// set it); the terminal's own cursor shape and colour, asked of it before
// and after the guide (DECRQSS, OSC 12), are the same afterwards; and
// nothing of any query is left on the screen (read back from urxvt through
// a perl extension of its own).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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
};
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
  std::ofstream(dir / "wrapper.sh") << "cd " << shell_quote(dir.string()) << "\n"
                                    << (emulator.tells_colour ? "printf '\\033]12;green\\007'\n" : "")
                                    << "sh ask.sh before\n"
                                    << shell_quote(guide.string()) << ' '
                                    << shell_quote((fs::path(KPG_SOURCE_DIR) / "data").string()) << "\n"
                                    << "echo \"exit=$?\"\n"
                                    << "sh ask.sh after\n"
                                    << "printf '\\033]777;kpgdump;%s\\007' " << shell_quote((dir / "screen").string())
                                    << "\n"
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
  EmulatorSession session(command, {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"TERM", ""}, {"TMUX", ""}, {"COLORTERM", ""},
                                    {"SDL_AUDIODRIVER", "dummy"},
                                    // The sound library's D-Bus keeps what it allocates to the end.
                                    {"ASAN_OPTIONS", "detect_leaks=0"}, {"KPG_DEBUG_LOG", (dir / "debug.log").string()}});
  ASSERT_TRUE(session.started());
  auto log = [&] { return file_text(dir / "debug.log") + session.log(); };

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
    EXPECT_NE(std::string::npos, screen.find("exit=0")) << screen;
    for (const char* query : {"Gi=", "a=q", "AAAA", "$q", "rgb:", "112", "[?u", ">0q", "16t", "14t"})
      EXPECT_EQ(std::string::npos, screen.find(query)) << query << " on the screen:\n" << screen;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, EmulatorCursor,
    ::testing::Values(
        Emulator{"urxvt", {"urxvt", "-geometry", "80x43", "-fn", "xft:DejaVu Sans Mono:size=8", "-e"}, true, false},
        Emulator{"xterm",
                 {"xterm", "-tn", "xterm-256color", "-geometry", "80x43", "-fa", "DejaVu Sans Mono", "-fs", "8", "-e"},
                 false, true},
        Emulator{"mlterm", {"mlterm", "-g", "80x43", "-w", "9", "-e"}, false, false}),
    [](const ::testing::TestParamInfo<Emulator>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kpg::testing
