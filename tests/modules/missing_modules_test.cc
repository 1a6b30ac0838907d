// The guide with some of its modules missing, as on a machine without the
// libraries they need: each costs only its feature. The program is copied
// into a folder of its own, beside a lib/<multiarch>/parkguide of the modules a case
// keeps, as in an installed prefix.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/tmux_session.h"
#include "tests/terminal/wrapped_guide.h"

namespace kpg::testing {
namespace {

namespace fs = std::filesystem;

/// `prefix`/bin/parkguide, a copy of the build's, with the build's modules
/// named in `kept` beside it.
fs::path install_with(const fs::path& prefix, const std::vector<std::string>& kept) {
  fs::create_directories(prefix / "bin");
  fs::copy_file(binary_dir() / "parkguide", prefix / "bin" / "parkguide");
  fs::create_directories(prefix / KPG_MODULES_DIR);
  for (const std::string& module : kept)
    fs::create_symlink(binary_dir() / KPG_MODULES_DIR / (module + ".so"), prefix / KPG_MODULES_DIR / (module + ".so"));
  return prefix / "bin" / "parkguide";
}

TEST(MissingModules, WindowSaysWhichPackageToInstallAndEndsWithOne) {
  const TempFolder folder;
  const fs::path guide = install_with(folder.path(), {"png", "sixel", "sound", "symbols"});
  const CommandResult result = run_command({guide.string(), "--window"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("parkguide: no window: the module " + (folder.path() / KPG_MODULES_DIR / "window.so").string() +
                " is missing; install the package libsdl2-2.0-0\n",
            result.output);
}

bool has_line(const TmuxSession::Screen& screen, const std::string& text) {
  for (const std::string& line : screen)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(MissingModules, WithoutSoundAndChafaTheGuideRunsSilentAndDrawsTheMapInItsOwnBlocks) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is missing";
  const TempFolder folder;
  const fs::path guide = install_with(folder.path() / "prefix", {"png", "sixel", "window"});
  const fs::path log = folder.path() / "debug.log";
  auto session = start_wrapped_guide(folder.path(), 80, 43,
                                     "LC_ALL=C.UTF-8 TERM=tmux-256color KPG_DEBUG_LOG=" + shell_quote(log.string()),
                                     guide, fs::path(KPG_SOURCE_DIR) / "data");
  ASSERT_TRUE(session->started());
  auto showing = [&](const std::string& text) {
    return session->wait_for([&](const TmuxSession::Screen& screen) { return has_line(screen, text); });
  };
  ASSERT_TRUE(showing("Kestovarrien Provincial Parks Guide")) << ::testing::PrintToString(session->screen());
  session->type("x");
  ASSERT_TRUE(showing("\u25BA")) << ::testing::PrintToString(session->screen());
  session->send("Down");  // a tone: the first the sound module would be loaded for
  session->send("Enter");
  ASSERT_TRUE(showing("Press <M> for a map")) << ::testing::PrintToString(session->screen());
  session->type("m");
  // Upper half blocks over most rows, the dot in pure red, and none of the
  // other block elements libchafa chooses among.
  ASSERT_TRUE(session->wait_for(
      [](const TmuxSession::Screen& screen) {
        int drawn_rows = 0;
        bool red = false;
        for (const std::string& line : screen) {
          drawn_rows += line.find("\u2580") != std::string::npos;
          red = red || line.find(";5;196m") != std::string::npos;
        }
        return red && drawn_rows >= 20;
      },
      std::chrono::seconds(10), /*escapes=*/true))
      << ::testing::PrintToString(session->screen(true));
  for (const std::string& line : session->screen())
    for (const char* other : {"\u2584", "\u258C", "\u2590", "\u2596", "\u259A", "\u2588"})
      EXPECT_EQ(std::string::npos, line.find(other)) << line;
  session->type("x");
  ASSERT_TRUE(showing("\u25BA")) << ::testing::PrintToString(session->screen());
  session->send("Escape");
  EXPECT_EQ(0, wait_for_wrapped_guide_end(*session).status);

  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string expected = "sound: no tones: the module " +
                               (folder.path() / "prefix" / KPG_MODULES_DIR / "sound.so").string() + " is missing";
  EXPECT_NE(std::string::npos, text.str().find(expected)) << text.str().substr(0, 2000);
}

}  // namespace
}  // namespace kpg::testing
