// Console fonts read from the files the system's font packages install.
// Kept apart from the glyph tables so that a build without a file system of
// fonts (the web page) can put its own bundled glyphs in their place.
#include <zlib.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include "graphics/cp437_font.h"
#include "graphics/psf_font.h"

namespace kpg {
namespace {

// No console font comes near this; it only stops a corrupt or hostile
// archive from filling the memory.
constexpr std::size_t kMaxFileBytes = 8u << 20;

// Where the console font packages install their fonts, and the fonts of
// each height in the order we prefer them: the VGA-style ones first, and of
// those the ones with the most of the PC's symbols.
constexpr std::array<std::string_view, 3> kFontFolders = {
    "/usr/share/consolefonts",
    "/usr/share/kbd/consolefonts",
    "/usr/lib/kbd/consolefonts",
};
constexpr std::array<std::string_view, 5> kEightLineFonts = {
    "Uni2-VGA8.psf.gz", "Uni1-VGA8.psf.gz", "FullGreek-VGA8.psf.gz", "Lat2-VGA8.psf.gz", "Lat15-VGA8.psf.gz",
};
constexpr std::array<std::string_view, 5> kSixteenLineFonts = {
    "default8x16.psfu.gz", "default8x16.psf.gz", "Uni2-VGA16.psf.gz", "Uni1-VGA16.psf.gz", "Lat15-VGA16.psf.gz",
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

std::optional<Cp437Font> Cp437Font::load(int height) {
  std::span<const std::string_view> names;
  if (height == 8) names = kEightLineFonts;
  else if (height == 16) names = kSixteenLineFonts;
  else return std::nullopt;
  for (std::string_view name : names) {
    for (std::string_view folder : kFontFolders) {
      std::error_code error;
      const std::filesystem::path path = std::filesystem::path(folder) / name;
      if (!std::filesystem::is_regular_file(path, error)) continue;
      if (auto font = load_file(path); font && font->height() == height) return font;
    }
  }
  return std::nullopt;
}

}  // namespace kpg
