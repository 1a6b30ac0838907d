// Console fonts in the PC Screen Font format, versions 1 and 2, as the
// system's console font packages install them (usually gzip-compressed).
//
// A font is a row of glyph bitmaps, each `height` rows of `bytes_per_row`
// bytes, the leftmost pixel in the top bit of a row's first byte; an
// optional table says which Unicode characters each glyph shows. Fonts are
// read at run time and never copied into our sources.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace kpg {

class PsfFont {
 public:
  /// Reads a font file, plain or gzip-compressed; nullopt when it cannot be
  /// read or is not a well-formed font.
  static std::optional<PsfFont> read_file(const std::filesystem::path& path);
  /// Parses the bytes of an uncompressed font file; nullopt when they are
  /// not a well-formed font (a truncated bitmap, a header out of range).
  static std::optional<PsfFont> parse(std::span<const std::uint8_t> bytes);

  int width() const { return width_; }
  int height() const { return height_; }
  int glyph_count() const { return glyph_count_; }
  int bytes_per_row() const { return (width_ + 7) / 8; }
  bool has_unicode_table() const { return !unicode_.empty(); }

  /// The glyph that shows `code_point` alone (sequences of several code
  /// points are not looked at); the first such glyph when several do.
  std::optional<int> glyph_for(char32_t code_point) const;
  /// Takes `code_point` out of the Unicode table, for a font known to carry
  /// some other character's glyph under it.
  void forget(char32_t code_point) { unicode_.erase(code_point); }
  /// Whether pixel (x, y) of `glyph` is set; x 0..width-1 from the left,
  /// y 0..height-1 from the top.
  bool pixel(int glyph, int x, int y) const;
  /// Row `y` of `glyph`, bytes_per_row() bytes.
  std::span<const std::uint8_t> row(int glyph, int y) const;

 private:
  PsfFont() = default;
  static std::optional<PsfFont> parse_version1(std::span<const std::uint8_t> bytes);
  static std::optional<PsfFont> parse_version2(std::span<const std::uint8_t> bytes);

  int width_ = 0;
  int height_ = 0;
  int glyph_count_ = 0;
  std::vector<std::uint8_t> bitmaps_;
  std::unordered_map<char32_t, int> unicode_;
};

}  // namespace kpg
