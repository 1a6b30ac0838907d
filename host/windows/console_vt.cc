#include "host/windows/console_vt.h"

#include <algorithm>
#include <optional>

namespace kpg {
namespace {

constexpr char16_t kEscape = u'\x1b';

void append_number(std::u16string& out, int value) {
  for (const char digit : std::to_string(value)) out += static_cast<char16_t>(digit);
}

void append_rgb(std::u16string& out, int base, Rgb8 rgb) {
  append_number(out, base);
  out += u";2;";
  append_number(out, rgb.red);
  out += u';';
  append_number(out, rgb.green);
  out += u';';
  append_number(out, rgb.blue);
}

/// The glyph as it may go into the text: a control character would act
/// instead of showing (ESC would start a sequence of its own), so it is a
/// space, as is what is no character at all.
char32_t shown_glyph(char32_t glyph) {
  if (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0) || glyph > 0x10FFFF || (glyph >= 0xD800 && glyph < 0xE000))
    return U' ';
  return glyph;
}

void append_glyph(std::u16string& out, char32_t glyph) {
  if (glyph < 0x10000) {
    out += static_cast<char16_t>(glyph);
    return;
  }
  glyph -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (glyph >> 10));
  out += static_cast<char16_t>(0xDC00 + (glyph & 0x3FF));
}

/// How many units the sequence or character at `at` takes.
std::size_t unit_length(std::u16string_view text, std::size_t at) {
  const char16_t first = text[at];
  if (first == kEscape && at + 1 < text.size() && text[at + 1] == u'[') {
    // CSI: parameters and intermediates, then one final character.
    std::size_t end = at + 2;
    while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) ++end;
    return std::min(end + 1, text.size()) - at;
  }
  if (first >= 0xD800 && first < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000)
    return 2;
  return 1;
}

}  // namespace

std::u16string vt_picture(const std::vector<ColourCell>& cells, int columns, int rows) {
  std::u16string out;
  if (columns <= 0 || rows <= 0 || cells.size() < static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
    return out;
  // Unknown at the start: the first cell sets what it shows.
  std::optional<Rgb8> foreground, background;
  for (int row = 0; row < rows; ++row) {
    out += kEscape;
    out += u'[';
    append_number(out, row + 1);
    out += u";1H";
    for (int column = 0; column < columns; ++column) {
      const ColourCell& cell = cells[static_cast<std::size_t>(row * columns + column)];
      const char32_t glyph = shown_glyph(cell.glyph);
      const bool new_foreground = glyph != U' ' && foreground != cell.foreground;
      const bool new_background = background != cell.background;
      if (new_foreground || new_background) {
        out += kEscape;
        out += u'[';
        if (new_foreground) append_rgb(out, 38, cell.foreground);
        if (new_foreground && new_background) out += u';';
        if (new_background) append_rgb(out, 48, cell.background);
        out += u'm';
        if (new_foreground) foreground = cell.foreground;
        background = cell.background;
      }
      append_glyph(out, glyph);
    }
  }
  out += u"\x1b[0m";
  return out;
}

std::vector<std::u16string_view> vt_pieces(std::u16string_view text, std::size_t limit) {
  limit = std::max<std::size_t>(limit, 1);
  std::vector<std::u16string_view> pieces;
  std::size_t start = 0, at = 0;
  while (at < text.size()) {
    const std::size_t length = unit_length(text, at);
    if (at > start && at + length - start > limit) {
      pieces.push_back(text.substr(start, at - start));
      start = at;
    }
    at += length;
  }
  if (at > start) pieces.push_back(text.substr(start, at - start));
  return pieces;
}

}  // namespace kpg
