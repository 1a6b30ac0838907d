// The modules: how one is found and loaded, what a missing one costs, and
// what the program and each module link against.
#include "host/modules/module.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/graphics_screen.h"
#include "host/audio/sound_module.h"
#include "host/terminal/picture_modules.h"
#include "tests/support/programs.h"
#include "tests/support/temp_folder.h"

namespace kpg {
namespace {

namespace fs = std::filesystem;

fs::path built_modules() { return testing::binary_dir() / KPG_MODULES_DIR; }
fs::path fixture(const char* folder, const char* name) { return fs::path(KPG_MODULE_FIXTURES) / folder / name; }

// ---- Where the modules are looked for ----

TEST(ModuleFolder, TheInstallsFolderElseBesideTheProgramsOwnFileElseNone) {
  const testing::TempFolder folder;
  // Neither link's target has to exist, since create_symlink() stores the text unchecked. The
  // expected folders follow from that text alone: /opt/somewhere/parkguide gives /opt/somewhere
  // plus the modules folder, while the bare name parkguide has no folder in it and so gives none.
  fs::create_symlink("/opt/somewhere/parkguide", folder.path() / "self");
  fs::create_symlink("parkguide", folder.path() / "relative");
  struct Case {
    const char* installed;
    const char* self;  // in the folder
    const char* found;  // empty: none
  };
  const Case cases[] = {
      {"/usr/lib64/parkguide", "no-such-link", "/usr/lib64/parkguide"},  // no /proc needed
      {"/usr/lib64/parkguide", "self", "/usr/lib64/parkguide"},
      {"", "self", "/opt/somewhere/" KPG_MODULES_DIR},
      {"", "no-such-link", ""},  // as without /proc: never the current folder
      {"", "relative", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " " + c.self);
    const ModuleFolder found = find_module_folder(c.installed, folder.path() / c.self);
    EXPECT_EQ(fs::path(c.found), found.path);
    if (found.path.empty()) {
      EXPECT_TRUE(found.none.starts_with("no modules: ")) << found.none;
      EXPECT_EQ(std::string::npos, found.none.find('\n'));
    }
  }
}

TEST(ModuleFolder, TheBuiltProgramsIsBesideItsOwnFile) {
  // This test program is in the build's tests/ folder, whose lib/ leads to
  // the build's modules, as the built guide has them beside it.
  EXPECT_EQ(fs::canonical(testing::binary_dir() / "tests" / KPG_MODULES_DIR), fs::canonical(module_folder().path));
  // canonical() resolves the links on both sides, so two spellings of one folder compare equal; it
  // throws if either does not exist.
  EXPECT_EQ(fs::canonical(built_modules()), fs::canonical(module_folder().path));
}

// ---- What is loaded, and what each refusal says ----

/// A copy of `from` with every `find` in its bytes replaced by `replace`
/// (of the same length).
void copy_patched(const fs::path& from, const fs::path& to, std::string_view find, std::string_view replace) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Equal lengths keep every offset in the ELF file where it was, so the copy differs only in the
  // text replaced. An ASSERT leaves this helper only, not the test that called it, and needs the
  // helper to return void.
  ASSERT_EQ(find.size(), replace.size());
  std::size_t found = 0;
  for (std::size_t at = bytes.find(find); at != std::string::npos; at = bytes.find(find, at + 1), ++found)
    bytes.replace(at, find.size(), replace);
  // Without a match the copy would be the unchanged module, and a case built on it would fail for
  // a reason hard to see.
  ASSERT_LT(0u, found) << from;
  std::ofstream(to, std::ios::binary) << bytes;
}

/// A copy of `from` whose ELF header says it is for `machine`, of `elf_class`.
void copy_for_machine(const fs::path& from, const fs::path& to, unsigned char elf_class, std::uint16_t machine) {
  fs::copy_file(from, to);
  std::fstream file(to, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(EI_CLASS);
  file.put(static_cast<char>(elf_class));
  // e_machine lies at byte 18 in both ELF classes, after 16 bytes of e_ident and 2 of e_type, so
  // the 64-bit header's offset also serves the ELFCLASS32 copy. The number is written in this
  // machine's byte order.
  file.seekp(offsetof(Elf64_Ehdr, e_machine));
  file.write(reinterpret_cast<const char*>(&machine), sizeof machine);
}

TEST(ModuleEntry, FoundOrOneLineSayingWhatIsWrongAndWhatHelps) {
  const testing::TempFolder folder;
  const fs::path at = folder.path();
  const std::string mark = (at / "loaded").string();
  // Has to be set before the first load: the check after the loop takes a file at this path as the
  // sign that a refused module's code ran.
  setenv("KPG_FIXTURE_MARK", mark.c_str(), 1);
  fs::create_symlink(built_modules() / "sixel.so", at / "sixel.so");
  folder.write("window.so", "not a shared object\n");
  copy_for_machine(built_modules() / "png.so", at / "png.so", ELFCLASS64, EM_AARCH64);
  copy_for_machine(built_modules() / "png.so", at / "i386.so", ELFCLASS32, EM_386);
  fs::copy_file(fixture("foreign", "sixel.so"), at / "foreign.so");
  fs::copy_file(fixture("planted", "planted.so"), at / "stale.so");
  // One digit of the name changes, so sound.so now needs a library that is not there. The expected
  // line names the patched library but still the package libsdl2-2.0-0, so the package does not
  // follow the changed digit.
  copy_patched(built_modules() / "sound.so", at / "sound.so", "libSDL2-2.0.so.0", "libSDL2-2.0.so.9");
  fs::copy_file(built_modules() / "sixel.so", at / "writable.so");
  fs::permissions(at / "writable.so", fs::perms::others_write, fs::perm_options::add);
  fs::create_directory(at / "open");
  // Here the folder is at fault, not the file in it: perms::all is 0777 without the sticky bit,
  // and the expected line names the folder as what can be written.
  fs::permissions(at / "open", fs::perms::all);
  fs::copy_file(built_modules() / "sixel.so", at / "open" / "sixel.so");
  fs::copy_file(built_modules() / "sixel.so", at / "symbols.so");  // another module's file
  fs::create_directory(at / "folder.so");
  const std::string here = at.string() + "/";
  struct Case {
    fs::path folder;
    const char* name;
    std::string line;  // empty: found
  };
  const Case cases[] = {
      {at, "sixel", ""},
      {at, "missing", "the module " + here + "missing.so is not installed (reinstall parkguide)"},
      {at, "window", here + "window.so is not a module (not an ELF file)"},
      {at, "png", here + "png.so is not a module for this machine (ELF for aarch64)"},
      {at, "i386", here + "i386.so is not a module for this machine (ELF for 32-bit x86)"},
      {at, "foreign", "the module " + here + "foreign.so is from another version of parkguide (reinstall parkguide)"},
      {at, "stale", "the module " + here + "stale.so is from another version of parkguide (reinstall parkguide)"},
      {at, "sound",
       "the module " + here + "sound.so needs libSDL2-2.0.so.9, which is not installed (install the package libsdl2-2.0-0)"},
      {at, "writable", "the module " + here + "writable.so is refused: " + here + "writable.so can be written by every user"},
      {at / "open", "sixel", "the module " + here + "open/sixel.so is refused: " + here + "open can be written by every user"},
      {at, "symbols", here + "symbols.so is the module sixel.so, not symbols.so (reinstall parkguide)"},
      {at, "folder", here + "folder.so is not a module (not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entry and error exclude each other: a found module leaves `error` empty, a refusal gives
    // null and exactly the expected line. The string is new in each round, so no text carries
    // over.
    std::string error;
    void* entry = load_module_entry(c.folder, c.name, error);
    EXPECT_EQ(c.line.empty(), entry != nullptr);
    EXPECT_EQ(c.line, error);
  }
  // Refused before the loader ran any of their code.
  EXPECT_FALSE(fs::exists(mark)) << "a refused module was loaded";
  unsetenv("KPG_FIXTURE_MARK");
}

TEST(ModuleEntry, WhatAnotherUserOrGroupMayChangeIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const testing::TempFolder folder;
  struct Case {
    const char* folder;
    uid_t owner;
    gid_t group;
    fs::perms mode;
    const char* because;  // empty: loaded
  };
  // Owner, group and mode count together. 0775 is refused when the writing group is 65534 but
  // passes when it is group 0, and 01777 passes although everyone may write, since the sticky bit
  // keeps users from replacing files that are not theirs.
  const Case cases[] = {
      {"theirs", 65534, 0, fs::perms(0755), "belongs to "},
      {"their-group", 0, 65534, fs::perms(0775), "can be written by the group "},
      {"roots-group", 0, 0, fs::perms(0775), ""},
      {"sticky", 0, 0, fs::perms(01777), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path place = folder.path() / c.folder;
    fs::create_directory(place);
    // The file is copied as root and not handed over, so only its folder differs between the rows,
    // and the refusal names `place`.
    fs::copy_file(built_modules() / "sixel.so", place / "sixel.so");
    ASSERT_EQ(0, ::chown(place.c_str(), c.owner, c.group));
    fs::permissions(place, c.mode);
    std::string error;
    const void* entry = load_module_entry(place, "sixel", error);
    if (*c.because == '\0') {
      EXPECT_NE(nullptr, entry) << error;
    } else {
      EXPECT_EQ(nullptr, entry);
      EXPECT_TRUE(error.starts_with("the module " + (place / "sixel.so").string() + " is refused: " + place.string() +
                                    " " + c.because))
          << error;
    }
  }
}

TEST(ModuleEntry, ALoaderTriesOnceKeepsItsFailureAndReportsItOnce) {
  const testing::TempFolder empty;
  std::vector<std::string> reported;
  Module<ImageEntry> module(kSixelModule, {empty.path(), {}}, [&](std::string_view line) { reported.emplace_back(line); });
  EXPECT_FALSE(module.tried());
  EXPECT_EQ(nullptr, module.get());
  // The module is there from now on, so a second try would succeed. A null result after this shows
  // that the first failure was kept.
  fs::create_symlink(built_modules() / "sixel.so", empty.path() / "sixel.so");
  EXPECT_EQ(nullptr, module.get()) << "tried again";
  ASSERT_EQ(1u, reported.size());
  EXPECT_EQ(reported[0], module.failure());
  EXPECT_TRUE(module.failure().ends_with("sixel.so is not installed (reinstall parkguide)")) << module.failure();

  // Without a folder, the host tells why once for all: nothing reported.
  Module<ImageEntry> none(kSixelModule, {{}, "no modules: none here"}, [&](std::string_view line) {
    reported.emplace_back(line);
  });
  EXPECT_EQ(nullptr, none.get());
  EXPECT_EQ("no modules: none here", none.failure());
  EXPECT_EQ(1u, reported.size());
}

TEST(ModuleEntry, ALoadedEncoderWorks) {
  PictureModules modules(built_modules());
  ASSERT_NE(nullptr, modules.sixel()) << ::testing::PrintToString(modules.failures());
  IndexedImage image;
  // Six by six dots of index 1 fill exactly one sixel band, which is six dots high, so `pixels`
  // needs 36 entries.
  image.width = image.height = 6;
  image.pixels.assign(36, 1);
  image.palette[1] = {255, 0, 0};
  std::string out;
  modules.sixel()(image, out);
  EXPECT_TRUE(out.starts_with("\x1bP")) << out;
  EXPECT_TRUE(out.ends_with("\x1b\\")) << out;
  // In a sixel colour definition the 2 stands for RGB in percent: red 255 arrives as 100, and the
  // image's index 1 has become register 0.
  EXPECT_NE(std::string::npos, out.find("#0;2;100;0;0")) << out;  // the one register, red
}

TEST(PictureModules, AnEncoderThatThrowsSendsThePictureDownAndIsNotCalledAgain) {
  // Both encoders of the folder throw: sixel goes down to libchafa's
  // symbols, which go down to the program's own blocks.
  std::vector<std::string> reported;
  auto modules = std::make_shared<PictureModules>(ModuleFolder{fixture("throwing", ""), {}},
                                                  [&](std::string_view line) { reported.emplace_back(line); });
  TerminalPicture picture(PictureSettings{PictureProtocol::kSixel, PictureColours::k256, 10, 20}, modules);
  // The encoder has loaded and the protocol is still sixel here, so the failure below comes from
  // drawing, not from loading.
  ASSERT_EQ(PictureProtocol::kSixel, picture.protocol()) << ::testing::PrintToString(reported);
  GraphicsScreen screen;
  for (int y = 0; y < GraphicsScreen::kHeight; ++y)
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) screen.set_pixel(x, y, y < 100 ? 1 : 4);
  // One render() call goes down both steps and still returns a whole picture. The protocol then
  // stays kSymbols, as the program's own blocks are drawn under that same value.
  const std::string first = picture.render(screen, 80, 43);
  EXPECT_EQ(PictureProtocol::kSymbols, picture.protocol());
  for (const char* kept_out : {"encoded", "drawn", "\x1bP"}) EXPECT_EQ(std::string::npos, first.find(kept_out));
  const testing::TempFolder none;
  // An empty folder holds no symbols module, so this picture is made of the program's own blocks
  // from the start and gives the text that `first` is measured against.
  TerminalPicture blocks(PictureSettings{PictureProtocol::kSymbols, PictureColours::k256, 10, 20}, none.path());
  EXPECT_EQ(blocks.render(screen, 80, 43), first) << "not the program's own blocks";
  const std::vector<std::string> expected = {
      "the module sixel.so failed to draw: the encoder's library failed",
      "the module symbols.so failed to draw: the symbols' library failed",
  };
  EXPECT_EQ(expected, reported);
  EXPECT_EQ(expected, picture.module_failures());
  EXPECT_EQ(first, picture.render(screen, 80, 43)) << "the same picture, from the blocks";
  EXPECT_EQ(expected, reported) << "a failed module is not called again";
}

// ---- The sound module ----

struct Reports {
  std::vector<std::string> lines;
  std::function<void(std::string_view)> sink() {
    // The sink holds `this`, so a Reports has to outlive the player it is given to.
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

TEST(SoundModule, MissingItTheTonesAreSilentAndOneLineSaysWhyAtTheFirstAudibleTone) {
  const testing::TempFolder empty;
  Reports reports;
  auto player = open_sound_module({empty.path(), {}}, reports.sink());
  EXPECT_TRUE(player->has_device()) << "nothing tried yet";
  player->start(0, Micros(50'000), Micros(0));  // a rest: nothing to hear
  player->start(400, Micros(0), Micros(50'000));
  EXPECT_TRUE(reports.lines.empty());
  EXPECT_TRUE(player->has_device());
  player->start(400, Micros(113'284), Micros(50'000));
  player->settle();
  EXPECT_FALSE(player->has_device());
  EXPECT_EQ(std::nullopt, player->idle(Micros(60'000)));
  // A second audible tone and a stop() must add no line: the failed load is kept and its one
  // report stands.
  player->start(74, Micros(41'193), Micros(200'000));
  player->stop();
  ASSERT_EQ(1u, reports.lines.size()) << "tried once";
  EXPECT_TRUE(reports.lines[0].starts_with("sound: no tones: the module ")) << reports.lines[0];
  EXPECT_TRUE(reports.lines[0].ends_with("sound.so is not installed (reinstall parkguide)")) << reports.lines[0];
}

TEST(SoundModule, LoadedItOpensTheDeviceAndLetsItGo) {
  // SDL's dummy driver needs no sound hardware, so the test runs on machines without any. It has
  // to be chosen before the player opens the device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Reports reports;
  auto player = open_sound_module({built_modules(), {}}, reports.sink());
  player->start(400, Micros(113'284), Micros(0));
  player->settle();
  EXPECT_TRUE(player->has_device());
  // Asked well after the tone, the device is closed and no call is wanted.
  const std::optional<Micros> again = player->idle(Micros(100'000));
  // The value is the time at which idle() wants to be asked again. Asked one microsecond past it,
  // idle() gives nullopt, as nothing is left to close; the ASSERT guards the dereference.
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
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return needed;
  auto section = [&](std::size_t index) {
    Elf64_Shdr entry;
    // Copying into a local avoids reading a struct in place, at an address that may not be aligned
    // for it.
    std::memcpy(&entry, bytes.data() + header.e_shoff + index * header.e_shentsize, sizeof entry);
    return entry;
  };
  for (std::size_t index = 0; index < header.e_shnum; ++index) {
    const Elf64_Shdr dynamic = section(index);
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    // The dynamic section's sh_link is the index of its string table, and a DT_NEEDED value is an
    // offset into that table, where the name ends in a null byte. A value of 1 thus names the text
    // at sh_offset + 1.
    const Elf64_Shdr strings = section(dynamic.sh_link);
    // A rest shorter than one entry is left out: with 16-byte entries and an sh_size of 40, `at`
    // takes 0 and 16 only.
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
  // The dot ends the library's name, so libasan.so.8 matches whatever its number, while a name
  // that only begins alike, such as libasanx.so, does not.
  return library.starts_with("libasan.") || library.starts_with("libubsan.") || library.starts_with("libtsan.");
}

TEST(Linking, TheProgramNeedsOnlyWhatEveryRunUsesAndEachModuleItsOwnLibrary) {
  // These may be needed but need not be: a module that does without libm.so.6 still passes.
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
    ASSERT_FALSE(needed.empty()) << "not an ELF file with libraries";
    std::set<std::string> beyond;
    for (const std::string& library : needed)
      if (!runtimes.contains(library) && !sanitizer_runtime(library)) beyond.insert(library);
    EXPECT_EQ(c.own, beyond);
  }
}

}  // namespace
}  // namespace kpg
