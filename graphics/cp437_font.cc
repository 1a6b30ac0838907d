#include "graphics/cp437_font.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

namespace kpg {
namespace {

// What the PC shows for the control codes 0..31.
constexpr std::array<char32_t, 32> kControlSymbols = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Codes 128..255.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Look-alikes that console fonts often carry in place of the PC's own
// character (the pointers of 16 and 17 most of all).
struct Alternative {
  char32_t wanted;
  std::initializer_list<char32_t> instead;
};
const Alternative kAlternatives[] = {
    {0x25BA, {0x25B6}},          {0x25C4, {0x25C0}},          {0x2022, {0x2219, 0x00B7}},
    {0x2219, {0x2022, 0x00B7}},  {0x00B7, {0x2219}},          {0x00DF, {0x03B2}},
    {0x00B5, {0x03BC}},          {0x03A9, {0x2126}},          {0x03C6, {0x03D5, 0x0278, 0x2205}},
    {0x03B5, {0x2208}},          {0x25A0, {0x25AA, 0x25AE}},  {0x25AC, {0x25AD, 0x2582}},
};

std::optional<int> glyph_with_alternatives(const PsfFont& font, char32_t wanted) {
  if (auto glyph = font.glyph_for(wanted)) return glyph;
  for (const Alternative& alternative : kAlternatives) {
    if (alternative.wanted != wanted) continue;
    for (char32_t instead : alternative.instead)
      if (auto glyph = font.glyph_for(instead)) return glyph;
  }
  return std::nullopt;
}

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

Cp437Font::Cp437Font(int height, std::vector<std::uint8_t> rows)
    : height_(std::max(height, 1)), rows_(std::move(rows)) {
  rows_.resize(256 * static_cast<std::size_t>(height_));
}

char32_t Cp437Font::unicode_of(std::uint8_t code) {
  if (code < 32) return kControlSymbols[code];
  if (code == 127) return 0x2302;
  if (code < 128) return code;
  return kUpperHalf[code - 128u];
}

std::optional<Cp437Font> Cp437Font::from_psf(const PsfFont& font) {
  if (font.width() != kWidth) return std::nullopt;
  const int height = font.height();
  std::vector<std::uint8_t> rows(256 * static_cast<std::size_t>(height), 0);
  const std::optional<int> replacement = font.glyph_for(0xFFFD);
  for (int code = 0; code < 256; ++code) {
    if (code == 0 || code == 32 || code == 255) continue;
    std::optional<int> glyph;
    if (font.has_unicode_table()) {
      glyph = glyph_with_alternatives(font, unicode_of(static_cast<std::uint8_t>(code)));
      if (!glyph) glyph = replacement;
    } else if (code < font.glyph_count()) {
      glyph = code;
    }
    if (!glyph) continue;
    for (int y = 0; y < height; ++y)
      rows[static_cast<std::size_t>(code * height + y)] = font.row(*glyph, y)[0];
  }
  return Cp437Font(height, std::move(rows));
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
