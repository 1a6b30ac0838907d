/*
 * Turns the bytes of a console font into glyph bitmaps and a map from code point to glyph, then
 * answers lookups from those two copies, so the input need not outlive the parse. The leading
 * magic bytes pick the version; its parser checks the header and the bitmap's size before copying
 * anything. A bitmap that does not fit refuses the font, while a table that ends early only leaves
 * the remaining glyphs without characters.
 */
#include "graphics/psf_font.h"

#include <cstddef>

#include "base/utf8.h"

namespace kpg {
namespace {

// With kMaxSide this bounds a version 2 bitmap at 65536 * 64 * 8 bytes, 32 MB, so the size
// products cannot overflow.
constexpr int kMaxGlyphs = 1 << 16;
constexpr int kMaxSide = 64;

// The caller makes sure that at + 3 is inside `bytes`. Each byte is widened before its shift, so a
// top byte of 80h or more stays unsigned.
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

std::optional<PsfFont> PsfFont::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A && bytes[3] == 0x86)
    return parse_version2(bytes);
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return parse_version1(bytes);
  return std::nullopt;
}

// Version 1: a 4-byte header (magic, mode, bytes a glyph), 256 glyphs or 512
// with mode bit 0, 8 pixels wide; with mode bit 1 or 2 a table follows: for
// each glyph, 16-bit little-endian code points up to FFFFh, sequences of
// several code points after an FFFEh.
std::optional<PsfFont> PsfFont::parse_version1(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const std::uint8_t mode = bytes[2];
  PsfFont font;
  font.width_ = 8;
  // A row 8 pixels wide is one byte, so the bytes a glyph are also its height.
  font.height_ = bytes[3];
  font.glyph_count_ = (mode & 0x01) ? 512 : 256;
  if (font.height_ < 1 || font.height_ > kMaxSide) return std::nullopt;
  const std::size_t bitmap_bytes = static_cast<std::size_t>(font.glyph_count_) * static_cast<std::size_t>(font.height_);
  if (bytes.size() - 4 < bitmap_bytes) return std::nullopt;
  font.bitmaps_.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(bitmap_bytes));
  if (mode & 0x06) {
    std::size_t at = 4 + bitmap_bytes;
    int glyph = 0;
    bool in_sequences = false;
    // `at` never passes the end, so the subtraction cannot wrap; an odd last byte is ignored.
    while (glyph < font.glyph_count_ && bytes.size() - at >= 2) {
      const char32_t value = static_cast<char32_t>(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      if (value == 0xFFFF) {
        ++glyph;
        in_sequences = false;
      } else if (value == 0xFFFE) {
        in_sequences = true;
      } else if (!in_sequences) {
        // try_emplace keeps the first glyph listed for a character, as glyph_for promises.
        font.unicode_.try_emplace(value, glyph);
      }
    }
  }
  return font;
}

// Version 2: a header of eight 32-bit little-endian words (magic, version,
// header size, flags, glyph count, bytes a glyph, height, width); with flag
// bit 0 a table follows: for each glyph, UTF-8 characters up to an FFh,
// sequences of several characters after an FEh.
std::optional<PsfFont> PsfFont::parse_version2(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 32) return std::nullopt;
  const std::uint32_t header_size = le32(bytes, 8);
  const std::uint32_t flags = le32(bytes, 12);
  const std::uint32_t count = le32(bytes, 16);
  const std::uint32_t glyph_bytes = le32(bytes, 20);
  const std::uint32_t height = le32(bytes, 24);
  const std::uint32_t width = le32(bytes, 28);
  // The bitmap starts at header_size, so a header longer than 32 bytes has its extra part skipped.
  if (header_size < 32 || header_size > bytes.size()) return std::nullopt;
  if (count < 1 || count > kMaxGlyphs || height < 1 || height > kMaxSide || width < 1 || width > kMaxSide)
    return std::nullopt;
  // row() finds its bytes from width and height alone, so the two must agree: 12 by 24 pixels
  // needs 24 * 2 = 48.
  if (glyph_bytes != height * ((width + 7) / 8)) return std::nullopt;
  PsfFont font;
  font.width_ = static_cast<int>(width);
  font.height_ = static_cast<int>(height);
  font.glyph_count_ = static_cast<int>(count);
  const std::size_t bitmap_bytes = static_cast<std::size_t>(count) * glyph_bytes;
  if (bytes.size() - header_size < bitmap_bytes) return std::nullopt;
  const auto bitmap_start = bytes.begin() + static_cast<std::ptrdiff_t>(header_size);
  font.bitmaps_.assign(bitmap_start, bitmap_start + static_cast<std::ptrdiff_t>(bitmap_bytes));
  if (flags & 0x01) {
    std::size_t at = header_size + bitmap_bytes;
    int glyph = 0;
    bool in_sequences = false;
    while (glyph < font.glyph_count_ && at < bytes.size()) {
      // FFh and FEh never occur in UTF-8, so they can be tested before decoding.
      if (bytes[at] == 0xFF) {
        ++at;
        ++glyph;
        in_sequences = false;
      } else if (bytes[at] == 0xFE) {
        ++at;
        in_sequences = true;
      } else {
        const Utf8Step step = decode_utf8(bytes.subspan(at));
        at += step.length;
        if (step.kind == Utf8Step::kCharacter && !in_sequences) font.unicode_.try_emplace(step.character, glyph);
      }
    }
  }
  return font;
}

std::optional<int> PsfFont::glyph_for(char32_t code_point) const {
  auto found = unicode_.find(code_point);
  if (found == unicode_.end()) return std::nullopt;
  return found->second;
}

// Unchecked: glyph and y must be in range. The span points into bitmaps_. With 16 rows of 2 bytes,
// row 5 of glyph 3 starts at (3 * 16 + 5) * 2 = 106.
std::span<const std::uint8_t> PsfFont::row(int glyph, int y) const {
  const std::size_t per_row = static_cast<std::size_t>(bytes_per_row());
  const std::size_t start = (static_cast<std::size_t>(glyph) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y)) * per_row;
  return std::span<const std::uint8_t>(bitmaps_).subspan(start, per_row);
}

bool PsfFont::pixel(int glyph, int x, int y) const {
  if (glyph < 0 || glyph >= glyph_count_ || x < 0 || x >= width_ || y < 0 || y >= height_) return false;
  const std::uint8_t byte = row(glyph, y)[static_cast<std::size_t>(x / 8)];
  // For x = 10 this is byte 1, shifted right by 5.
  return (byte >> (7 - x % 8)) & 1;
}

}  // namespace kpg
