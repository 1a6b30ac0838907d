// Console fonts read from the files the system's font packages install, at
// build time by make_glyph_source (and by the tests); the guide itself
// draws with what that tool wrote, and reads no font.
#include <zlib.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/cp437.h"
#include "graphics/cp437_font.h"
#include "graphics/psf_font.h"

namespace kpg {
namespace {

// No console font comes near this; it only stops a corrupt or hostile
// archive from filling the memory.
constexpr std::size_t kMaxFileBytes = 8u << 20;

// Where the console font packages install their fonts, and the fonts of
// each height in the order we prefer them: the VGA-style ones, first the
// one with the most of the PC's symbols and double box lines, then the
// ones that add the accented Latin letters it lacks.
constexpr std::array<std::string_view, 3> kFontFolders = {
    "/usr/share/consolefonts",
    "/usr/share/kbd/consolefonts",
    "/usr/lib/kbd/consolefonts",
};
struct FontFile {
  std::string_view name;
  // Codes of the page whose characters the file carries under some other
  // glyph: they are not taken from it.
  std::span<const std::uint8_t> not_taken;
};
// The 8-line VGA-style fonts show the Greek letters of the upper rows with
// glyphs of other characters (alpha as the sharp s, capital gamma as a box
// line, pi as identical-to); only the sharp s and mu are right.
constexpr std::uint8_t kWrongGreek[] = {224, 226, 227, 228, 229, 231, 232, 233, 234, 235, 237, 238};
constexpr FontFile kEightLineFonts[] = {
    {"FullGreek-VGA8.psf.gz", kWrongGreek}, {"Uni2-VGA8.psf.gz", kWrongGreek}, {"Uni1-VGA8.psf.gz", kWrongGreek},
    {"Lat2-VGA8.psf.gz", kWrongGreek},      {"Lat15-VGA8.psf.gz", kWrongGreek},
};
constexpr FontFile kSixteenLineFonts[] = {
    {"FullGreek-VGA16.psf.gz", {}}, {"Uni2-VGA16.psf.gz", {}},  {"default8x16.psfu.gz", {}},
    {"default8x16.psf.gz", {}},     {"Uni1-VGA16.psf.gz", {}},  {"Lat15-VGA16.psf.gz", {}},
};

}  // namespace

std::optional<PsfFont> PsfFont::read_file(const std::filesystem::path& path) {
  // gzread passes an uncompressed file through unchanged.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  bool ok = true;
  for (;;) {
    const int got = gzread(file, chunk, sizeof chunk);
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > kMaxFileBytes) {
      ok = false;
      break;
    }
  }
  gzclose(file);
  if (!ok) return std::nullopt;
  return parse(bytes);
}

std::optional<Cp437Font> Cp437Font::load_file(const std::filesystem::path& path) {
  std::optional<PsfFont> font = PsfFont::read_file(path);
  if (!font) return std::nullopt;
  return from_psf(*font);
}

std::optional<Cp437Font> Cp437Font::assemble_installed(int height) {
  std::span<const FontFile> files;
  if (height == 8) files = kEightLineFonts;
  else if (height == 16) files = kSixteenLineFonts;
  else return std::nullopt;
  std::vector<PsfFont> fonts;
  std::optional<Cp437Font> assembled;
  for (const FontFile& file : files) {
    for (std::string_view folder : kFontFolders) {
      std::error_code error;
      const std::filesystem::path path = std::filesystem::path(folder) / file.name;
      if (!std::filesystem::is_regular_file(path, error)) continue;
      std::optional<PsfFont> font = PsfFont::read_file(path);
      if (!font || font->width() != kWidth || font->height() != height) continue;
      for (std::uint8_t code : file.not_taken) font->forget(cp437_to_unicode(code));
      fonts.push_back(std::move(*font));
      assembled = assemble(fonts);
      // The later fonts of a list stand in for earlier ones a system lacks.
      if (!assembled->lacks_glyphs()) return assembled;
      break;
    }
  }
  return assembled;
}

}  // namespace kpg
