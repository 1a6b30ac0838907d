#include "graphics/cp437_font.h"

#include "graphics/cp437.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

namespace kpg {
namespace {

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

}  // namespace

Cp437Font::Cp437Font(int height, std::vector<std::uint8_t> rows)
    : height_(std::max(height, 1)), rows_(std::move(rows)) {
  rows_.resize(256 * static_cast<std::size_t>(height_));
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
      glyph = glyph_with_alternatives(font, cp437_to_unicode(static_cast<std::uint8_t>(code)));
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

}  // namespace kpg
