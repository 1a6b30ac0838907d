#include "graphics/cp437_font.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>

#include "graphics/cp437.h"
#include "graphics/drawn_glyphs.h"

namespace kpg {
namespace {

// Characters drawn like a code's own, which fonts often carry in its place
// (the pointers of 16 and 17 most of all).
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

bool is_blank(int code) { return code == 0 || code == 32 || code == 255; }

// One font as the assembly sees it: the glyph of each code's own
// character, and how many codes of the page share each bitmap (a font with
// a small table shows the double box lines with the single ones' glyph,
// and some carry one bitmap under several characters).
class FontView {
 public:
  FontView(const PsfFont& font, int index) : font_(font), index_(index) {
    for (int code = 0; code < 256; ++code) {
      if (is_blank(code)) continue;
      if (!font.has_unicode_table()) {
        if (code < font.glyph_count()) own_[code] = code;
        continue;
      }
      own_[code] = font.glyph_for(cp437_to_unicode(static_cast<std::uint8_t>(code)));
      if (own_[code]) ++codes_of_bitmap_[bitmap(*own_[code])];
    }
  }

  const PsfFont& font() const { return font_; }
  /// Its place among the fonts assembled from.
  int index() const { return index_; }
  // The code's own glyph, unless the font gives it to another code too.
  std::optional<int> own(int code) const {
    if (!own_[code] || !font_.has_unicode_table()) return own_[code];
    return codes_of_bitmap_.at(bitmap(*own_[code])) == 1 ? own_[code] : std::nullopt;
  }
  // A look-alike's glyph, unless it is some code's own glyph already (a
  // font that shows the pointer as its arrow).
  std::optional<std::pair<int, char32_t>> look_alike(int code) const {
    if (!font_.has_unicode_table()) return std::nullopt;
    const char32_t wanted = cp437_to_unicode(static_cast<std::uint8_t>(code));
    for (const Alternative& alternative : kAlternatives) {
      if (alternative.wanted != wanted) continue;
      for (char32_t instead : alternative.instead) {
        const std::optional<int> glyph = font_.glyph_for(instead);
        if (glyph && !codes_of_bitmap_.contains(bitmap(*glyph))) return std::pair{*glyph, instead};
      }
    }
    return std::nullopt;
  }

 private:
  std::string bitmap(int glyph) const {
    std::string rows;
    for (int y = 0; y < font_.height(); ++y) rows.push_back(static_cast<char>(font_.row(glyph, y)[0]));
    return rows;
  }

  const PsfFont& font_;
  int index_;
  std::array<std::optional<int>, 256> own_{};
  std::unordered_map<std::string, int> codes_of_bitmap_;
};

}  // namespace

Cp437Font::Cp437Font(int height, std::vector<std::uint8_t> rows)
    : height_(std::max(height, 1)), rows_(std::move(rows)) {
  rows_.resize(256 * static_cast<std::size_t>(height_));
}

bool Cp437Font::lacks_glyphs() const {
  return std::any_of(sources_.begin(), sources_.end(), [](const GlyphSource& source) {
    return source.origin == GlyphOrigin::replacement || source.origin == GlyphOrigin::missing;
  });
}

std::optional<Cp437Font> Cp437Font::assemble(std::span<const PsfFont> fonts) {
  if (fonts.empty() || fonts.front().width() != kWidth) return std::nullopt;
  const int height = fonts.front().height();
  std::vector<FontView> views;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i].width() == kWidth && fonts[i].height() == height) views.emplace_back(fonts[i], static_cast<int>(i));

  Cp437Font result(height, {});
  auto copy_glyph = [&](int code, const PsfFont& font, int glyph) {
    for (int y = 0; y < height; ++y)
      result.rows_[static_cast<std::size_t>(code * height + y)] = font.row(glyph, y)[0];
  };
  for (int code = 0; code < 256; ++code) {
    GlyphSource& source = result.sources_[static_cast<std::size_t>(code)];
    const char32_t character = cp437_to_unicode(static_cast<std::uint8_t>(code));
    if (is_blank(code)) {
      source = {GlyphOrigin::blank, -1, character};
      continue;
    }
    auto take = [&](GlyphOrigin origin, const FontView& view, int glyph, char32_t looked_up) {
      copy_glyph(code, view.font(), glyph);
      source = {origin, view.index(), looked_up};
    };
    bool found = false;
    for (auto view = views.begin(); view != views.end() && !found; ++view)
      if (std::optional<int> glyph = view->own(code)) {
        take(GlyphOrigin::exact, *view, *glyph, character);
        found = true;
      }
    for (auto view = views.begin(); view != views.end() && !found; ++view)
      if (auto look_alike = view->look_alike(code)) {
        take(GlyphOrigin::look_alike, *view, look_alike->first, look_alike->second);
        found = true;
      }
    if (found) continue;
    if (const auto drawing = drawn_glyph(static_cast<std::uint8_t>(code))) {
      // Each drawn row stands for height/8 rows of a taller cell.
      for (int y = 0; y < height; ++y)
        result.rows_[static_cast<std::size_t>(code * height + y)] =
            (*drawing)[static_cast<std::size_t>(y * 8 / height)];
      source = {GlyphOrigin::drawn, -1, character};
      continue;
    }
    const std::optional<int> replacement = fonts.front().glyph_for(0xFFFD);
    if (replacement && fonts.front().has_unicode_table()) {
      copy_glyph(code, fonts.front(), *replacement);
      source = {GlyphOrigin::replacement, 0, 0xFFFD};
    } else {
      source = {GlyphOrigin::missing, -1, character};
    }
  }
  return result;
}

}  // namespace kpg
