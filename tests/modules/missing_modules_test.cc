// The guide with some of its modules missing, as on a machine without the
// libraries they need: each costs only its feature; and with modules
// planted where it must never look. The program is copied into a folder of
// its own, beside a lib/<multiarch>/parkguide of the modules a case keeps,
// as in a copied build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/pseudo_terminals.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/tmux_session.h"
#include "tests/terminal/wrapped_guide.h"

namespace kpg::testing {
namespace {

namespace fs = std::filesystem;

/// `folder`/bin/parkguide, a copy of the build's program, with the build's
/// modules named in `kept` beside it, as in a copied build folder.
fs::path guide_with(const fs::path& folder, const std::vector<std::string>& kept) {
  fs::create_directories(folder / "bin" / KPG_MODULES_DIR);
  fs::copy_file(binary_dir() / "parkguide", folder / "bin" / "parkguide");
  for (const std::string& module : kept)
    fs::create_symlink(binary_dir() / KPG_MODULES_DIR / (module + ".so"),
                       folder / "bin" / KPG_MODULES_DIR / (module + ".so"));
  return folder / "bin" / "parkguide";
}

TEST(MissingModules, WithoutItsModuleTheWindowSaysToReinstallAndEndsWithOne) {
  const TempFolder folder;
  const fs::path guide = guide_with(folder.path(), {"png", "sixel", "sound", "symbols"});
  const CommandResult result = run_command({guide.string(), "--window"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("parkguide: no window: the module " + (folder.path() / "bin" / KPG_MODULES_DIR / "window.so").string() +
                " is not installed (reinstall parkguide)\n",
            result.output);
}

/// A module that writes to `folder`/loaded when it is loaded, planted as
/// window.so where a guide in `folder`/bin must not look: in the folder
/// above its own (where an install's lib/ would be, but none made it) and
/// in the current folder, `folder`/data.
void plant_windows(const fs::path& folder) {
  const fs::path planted = fs::path(KPG_MODULE_FIXTURES) / "planted" / "planted.so";
  for (const fs::path& place : {folder / KPG_MODULES_DIR, folder / "data" / KPG_MODULES_DIR}) {
    fs::create_directories(place);
    fs::copy_file(planted, place / "window.so");
  }
}

std::string started_in_data(const fs::path& folder, const fs::path& guide, const std::string& around = "") {
  return "cd " + shell_quote((folder / "data").string()) + " && KPG_FIXTURE_MARK=" +
         shell_quote((folder / "loaded").string()) + " " + around + shell_quote(guide.string()) + " --window";
}

TEST(PlantedModules, ACopiedBuildFolderLoadsNoneFromAboveItOrFromTheCurrentFolder) {
  const TempFolder folder;
  const fs::path guide = guide_with(folder.path(), {"png", "sixel", "sound", "symbols"});
  plant_windows(folder.path());
  const CommandResult result = run_command({"sh", "-c", started_in_data(folder.path(), guide)});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("parkguide: no window: the module " + (folder.path() / "bin" / KPG_MODULES_DIR / "window.so").string() +
                " is not installed (reinstall parkguide)\n",
            result.output);
  EXPECT_FALSE(fs::exists(folder.path() / "loaded")) << "a planted module was loaded";
}

TEST(PlantedModules, WithoutProcTheBuiltGuideLoadsNone) {
  // /proc hidden under an empty file system in a mount namespace of the
  // test's own, as in a chroot or a container without it.
  if (run_command({"unshare", "-m", "--propagation", "private", "sh", "-c",
                   "mount -t tmpfs none /proc && ! test -e /proc/self/exe"})
          .status != 0)
    GTEST_SKIP() << "no mount namespace to hide /proc in (needs root and unshare)";
  const TempFolder folder;
  const fs::path guide = guide_with(folder.path(), {"png", "sixel", "sound", "symbols", "window"});
  plant_windows(folder.path());
  const CommandResult result =
      run_command({"unshare", "-m", "--propagation", "private", "sh", "-c",
                   "mount -t tmpfs none /proc && " +
                       // The leak checker of a sanitizer build needs /proc.
                       started_in_data(folder.path(), guide, "ASAN_OPTIONS=detect_leaks=0 exec ")});
  EXPECT_EQ(1, result.status);
  EXPECT_NE(std::string::npos,
            result.output.find("parkguide: no window: no modules: the program's own file cannot be found through "
                               "/proc/self/exe (No such file or directory)\n"))
      << result.output;
  EXPECT_FALSE(fs::exists(folder.path() / "loaded")) << "a planted module was loaded";
}

bool has_line(const TmuxSession::Screen& screen, const std::string& text) {
  for (const std::string& line : screen)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(MissingModules, WithoutSoundAndChafaTheGuideRunsSilentAndDrawsTheMapInItsOwnBlocks) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is missing";
  KPG_SKIP_WITHOUT_PSEUDO_TERMINALS();
  const TempFolder folder;
  const fs::path guide = guide_with(folder.path() / "copy", {"png", "sixel", "window"});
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
                               (folder.path() / "copy" / "bin" / KPG_MODULES_DIR / "sound.so").string() +
                               " is not installed (reinstall parkguide)";
  EXPECT_NE(std::string::npos, text.str().find(expected)) << text.str().substr(0, 2000);
  const std::string symbols = "picture: the module " +
                              (folder.path() / "copy" / "bin" / KPG_MODULES_DIR / "symbols.so").string() +
                              " is not installed (reinstall parkguide)";
  EXPECT_NE(std::string::npos, text.str().find(symbols)) << text.str().substr(0, 2000);
}

}  // namespace
}  // namespace kpg::testing
