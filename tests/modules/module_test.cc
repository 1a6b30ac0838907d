// The modules: how one is found and loaded, what a missing one costs, and
// what the program and each module link against.
#include "host/modules/module.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/audio/sound_module.h"
#include "host/terminal/picture_modules.h"
#include "tests/support/programs.h"
#include "tests/support/temp_folder.h"

namespace kpg {
namespace {

namespace fs = std::filesystem;

// Follows binary_dir, so KPG_BINARY_DIR in the environment moves this folder too.
fs::path built_modules() { return testing::binary_dir() / KPG_MODULES_DIR; }

// canonical resolves symbolic links and dot-dots on both sides, so two spellings of one folder
// compare equal. It throws when a folder does not exist, which fails the test as well.
TEST(ModuleFolder, BesideTheProgramsFolderAsInAnInstall) {
  // This test program is in the build's tests/ folder, as an installed
  // guide is in bin/ beside lib/.
  EXPECT_EQ(fs::canonical(built_modules()), fs::canonical(module_folder()));
}

TEST(ModuleEntry, FoundOrOneLineSayingWhyNot) {
  const testing::TempFolder folder;
  folder.write("garbage.so", "not a shared object\n");
  fs::create_symlink(built_modules() / "sixel.so", folder.path() / "sixel.so");
  struct Case {
    const char* name;
    const char* entry;
    bool found;
    const char* because;  // in the error line
  };
  // The failures cover three stages: no such file, a file that does not load, and a loaded file
  // without the entry. The first two cases share the linked sixel.so and differ only in the entry
  // they ask for.
  const Case cases[] = {
      {"sixel", kSixelModuleEntry, true, ""},
      {"sixel", "kpg_no_such_entry", false, "has no entry kpg_no_such_entry"},
      {"symbols", kSymbolsModuleEntry, false, "symbols.so is missing"},
      {"garbage", "anything", false, "garbage.so does not load: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    void* entry = module_entry(folder.path(), c.name, c.entry, error);
    EXPECT_EQ(c.found, entry != nullptr);
    if (c.found) {
      EXPECT_EQ("", error);
    } else {
      EXPECT_NE(std::string::npos, error.find(c.because)) << error;
      // The garbage case has a reason after its colon that the table does not spell out, so this
      // checks that the reason adds no second line.
      EXPECT_EQ(std::string::npos, error.find('\n')) << error;
    }
  }
}

TEST(ModuleEntry, ALoadedEncoderWorks) {
  PictureModules modules(built_modules());
  // Stops the test on null, because the returned pointer is called below.
  ASSERT_NE(nullptr, modules.sixel()) << ::testing::PrintToString(modules.failures());
  // Six rows fill exactly one sixel band, and every pixel has index 1, so palette[1] is the only
  // colour in use.
  IndexedImage image;
  image.width = image.height = 6;
  image.pixels.assign(36, 1);
  image.palette[1] = {255, 0, 0};
  std::string out;
  modules.sixel()(image, out);
  EXPECT_TRUE(out.starts_with("\x1bP")) << out;
  EXPECT_TRUE(out.ends_with("\x1b\\")) << out;
  // Sixel colours are percentages, so 255, 0, 0 becomes 100;0;0 after the 2 that selects RGB.
  // Palette index 1 comes out as register 0.
  EXPECT_NE(std::string::npos, out.find("#0;2;100;0;0")) << out;  // the one register, red
}

// ---- The sound module ----

struct Reports {
  std::vector<std::string> lines;
  // The returned function holds a pointer to this object, so a Reports must outlive the player
  // that reports to it; the tests declare it first. Each line is copied, since a string_view does
  // not own its text.
  std::function<void(std::string_view)> sink() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

TEST(SoundModule, MissingItTheTonesAreSilentAndOneLineSaysWhyAtTheFirstAudibleTone) {
  const testing::TempFolder empty;
  Reports reports;
  auto player = open_sound_module(empty.path(), reports.sink());
  EXPECT_TRUE(player->has_device()) << "nothing tried yet";
  player->start(0, Micros(50'000), Micros(0));  // a rest: nothing to hear
  player->start(400, Micros(0), Micros(50'000));
  EXPECT_TRUE(reports.lines.empty());
  EXPECT_TRUE(player->has_device());
  player->start(400, Micros(113'284), Micros(50'000));
  player->settle();
  EXPECT_FALSE(player->has_device());
  EXPECT_EQ(std::nullopt, player->idle(Micros(60'000)));
  // A second audible tone after the failure must add no line, which the count of one below checks.
  player->start(74, Micros(41'193), Micros(200'000));
  player->stop();
  ASSERT_EQ(1u, reports.lines.size()) << "tried once";
  EXPECT_TRUE(reports.lines[0].starts_with("sound: no tones: the module ")) << reports.lines[0];
  EXPECT_TRUE(reports.lines[0].ends_with("sound.so is missing")) << reports.lines[0];
}

TEST(SoundModule, LoadedItOpensTheDeviceAndLetsItGo) {
  // SDL's dummy driver opens without sound hardware. It has to be chosen before the first tone,
  // which is what opens the device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Reports reports;
  auto player = open_sound_module(built_modules(), reports.sink());
  player->start(400, Micros(113'284), Micros(0));
  player->settle();
  EXPECT_TRUE(player->has_device());
  // Asked well after the tone, the device is closed and no call is wanted.
  const std::optional<Micros> again = player->idle(Micros(100'000));
  // idle returns the time at which it wants to be asked again. The value is dereferenced next, so
  // an empty one ends the test here.
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(std::nullopt, player->idle(*again + Micros(1)));
  EXPECT_TRUE(reports.lines.empty()) << ::testing::PrintToString(reports.lines);
  unsetenv("SDL_AUDIODRIVER");
}

// ---- What each file links against ----

/// The DT_NEEDED entries of a 64-bit ELF file; empty if it is none.
std::set<std::string> needed_libraries(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> needed;
  Elf64_Ehdr header;
  if (bytes.size() < sizeof header) return needed;
  // Copied out rather than cast, because the bytes of a string need not be aligned for the ELF
  // structures; the later entries are read the same way.
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return needed;
  // The step between headers is the file's own e_shentsize, so header 3 starts at e_shoff + 3 *
  // e_shentsize.
  auto section = [&](std::size_t index) {
    Elf64_Shdr entry;
    std::memcpy(&entry, bytes.data() + header.e_shoff + index * header.e_shentsize, sizeof entry);
    return entry;
  };
  for (std::size_t index = 0; index < header.e_shnum; ++index) {
    const Elf64_Shdr dynamic = section(index);
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    const Elf64_Shdr strings = section(dynamic.sh_link);
    // An Elf64_Dyn takes 16 bytes, so a section of 480 bytes gives 30 entries, at offsets 0 to
    // 464. The closing DT_NULL entries are passed over by the tag check.
    for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, bytes.data() + dynamic.sh_offset + at, sizeof entry);
      if (entry.d_tag == DT_NEEDED) needed.insert(bytes.data() + strings.sh_offset + entry.d_un.d_val);
    }
  }
  return needed;
}

/// Sanitizer builds add their run-time libraries to every file.
bool sanitizer_runtime(const std::string& library) {
  // The dot ends the library's name, so any version matches but a longer name does not.
  return library.starts_with("libasan.") || library.starts_with("libubsan.") || library.starts_with("libtsan.");
}

TEST(Linking, TheProgramNeedsOnlyWhatEveryRunUsesAndEachModuleItsOwnLibrary) {
  const std::set<std::string> runtimes = {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"};
  struct Case {
    fs::path file;
    std::set<std::string> own;  // needed beyond the runtimes, exactly
  };
  const Case cases[] = {
      {testing::binary_dir() / "parkguide", {"libncursesw.so.6", "libtinfo.so.6", "libz.so.1"}},
      {built_modules() / "window.so", {"libSDL2-2.0.so.0", "libX11.so.6"}},
      {built_modules() / "sound.so", {"libSDL2-2.0.so.0"}},
      {built_modules() / "symbols.so", {"libchafa.so.0", "libglib-2.0.so.0"}},
      {built_modules() / "sixel.so", {"libsixel.so.1"}},
      {built_modules() / "png.so", {"libpng16.so.16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const std::set<std::string> needed = needed_libraries(c.file);
    // needed_libraries also returns an empty set for a file that is not 64-bit ELF, which would
    // otherwise show up only as a puzzling difference below.
    ASSERT_FALSE(needed.empty()) << "not an ELF file with libraries";
    std::set<std::string> beyond;
    for (const std::string& library : needed)
      if (!runtimes.contains(library) && !sanitizer_runtime(library)) beyond.insert(library);
    // Compared as whole sets, so a library that is no longer linked fails just as a new one does.
    // For png.so, libc.so.6 is dropped as a runtime and libpng16.so.16 must be all that remains.
    EXPECT_EQ(c.own, beyond);
  }
}

}  // namespace
}  // namespace kpg
