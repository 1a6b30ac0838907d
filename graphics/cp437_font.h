// Glyphs of the PC character set (code page 437), 8 pixels wide, taken at
// run time from a console font that the system has installed.
//
// Console fonts are indexed by Unicode, so each of the 256 codes is looked
// up through its Unicode equivalent, the control codes 1..31 and 127
// through the symbols the PC shows for them (1 a smiling face, 16 a
// right-pointing pointer). Codes 0, 32 and 255 are blank. A character the
// font lacks shows the font's replacement glyph, or a blank when it has
// none; nothing about a font can make drawing fail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "graphics/psf_font.h"

namespace kpg {

class Cp437Font {
 public:
  static constexpr int kWidth = 8;

  /// A font of `height` rows given as 256 glyphs of `height` bytes each, the
  /// top row first, bit 7 the leftmost pixel (code c at c * height).
  Cp437Font(int height, std::vector<std::uint8_t> rows);

  /// The first font of `height` rows (8 or 16) found among the console
  /// fonts the system's packages install; nullopt when none is there.
  static std::optional<Cp437Font> load(int height);
  /// A font file, plain or gzip-compressed; nullopt when it cannot be read,
  /// is not a console font, or is not 8 pixels wide.
  static std::optional<Cp437Font> load_file(const std::filesystem::path& path);
  /// The 256 glyphs of `font` (8 pixels wide). Without a Unicode table the
  /// font is taken to be in PC order already.
  static std::optional<Cp437Font> from_psf(const PsfFont& font);

  int height() const { return height_; }
  /// Row `row` (0 = top, below height()) of the glyph of `code`, bit 7 the
  /// leftmost pixel.
  std::uint8_t row_bits(std::uint8_t code, int row) const {
    return rows_[static_cast<std::size_t>(code) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(row)];
  }

 private:
  int height_;
  std::vector<std::uint8_t> rows_;
};

}  // namespace kpg
