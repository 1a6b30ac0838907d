// Glyphs of the PC character set (code page 437), 8 pixels wide, taken
// from the console fonts that the system has installed. The guide reads no
// font at run time: the build assembles the build machine's fonts once
// (make_glyph_source) into a source compiled into the program, load().
//
// Console fonts are indexed by Unicode, so each of the 256 codes is looked
// up by the Unicode character the code page gives it, the control codes
// 1..31 and 127 by the symbols the PC shows for them (1 a smiling face, 16
// a right-pointing pointer). No one font has them all, and fonts with a
// small table give one glyph to characters the PC draws apart (the double
// box lines to the single ones, the pointer to an arrow); so a code takes
// the first font, in the order given, whose glyph is its character's own:
//   1. the glyph for the code's own character, in a font that gives that
//      glyph to no other code of the page;
//   2. else, in the same way, a glyph for a character drawn like it (a
//      triangle for the pointer);
//   3. else a glyph of our own (drawn_glyphs.h);
//   4. else the first font's replacement glyph, or a blank without one.
// Codes 0, 32 and 255 are blank. Nothing about a font can make drawing
// fail.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "graphics/psf_font.h"

namespace kpg {

/// How the glyph of a code was found.
enum class GlyphOrigin : std::uint8_t {
  given,        ///< rows given whole, in code order
  blank,        ///< 0, 32 and 255
  exact,        ///< a font's glyph for the code's own character
  look_alike,   ///< a font's glyph for a character drawn the same way
  drawn,        ///< our own drawing
  replacement,  ///< no font has it: the first font's replacement glyph
  missing,      ///< nothing has it, not even a replacement: blank
};

struct GlyphSource {
  GlyphOrigin origin = GlyphOrigin::given;
  int font = -1;           ///< which of the fonts assembled from, or -1
  char32_t character = 0;  ///< the character looked up in it
};

class Cp437Font {
 public:
  static constexpr int kWidth = 8;

  /// A font of `height` rows given as 256 glyphs of `height` bytes each, the
  /// top row first, bit 7 the leftmost pixel (code c at c * height).
  Cp437Font(int height, std::vector<std::uint8_t> rows);

  /// The 256 glyphs of `height` rows (8 or 16) compiled into the program:
  /// what assemble_installed(height) gave on the machine that built it.
  /// nullopt for another height.
  static std::optional<Cp437Font> load(int height);

  // Reading font files (kpg_font_files: the glyph tool and the tests).
  /// The 256 glyphs assembled from the console fonts of `height` rows (8 or
  /// 16) that the system's packages install; nullopt when none is there.
  static std::optional<Cp437Font> assemble_installed(int height);
  /// A font file, plain or gzip-compressed; nullopt when it cannot be read,
  /// is not a console font, or is not 8 pixels wide.
  static std::optional<Cp437Font> load_file(const std::filesystem::path& path);
  /// The 256 glyphs from `fonts`, earlier fonts first, as the file comment
  /// says; the first font sets the height, and fonts of another size are
  /// passed over. A font without a Unicode table is taken to be in code
  /// order. nullopt when the first font is not 8 pixels wide.
  static std::optional<Cp437Font> assemble(std::span<const PsfFont> fonts);
  static std::optional<Cp437Font> from_psf(const PsfFont& font) { return assemble({&font, 1}); }

  int height() const { return height_; }
  /// Row `row` (0 = top, below height()) of the glyph of `code`, bit 7 the
  /// leftmost pixel.
  std::uint8_t row_bits(std::uint8_t code, int row) const {
    return rows_[static_cast<std::size_t>(code) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(row)];
  }
  /// Where the glyph of `code` came from.
  const GlyphSource& source(std::uint8_t code) const { return sources_[code]; }
  /// Whether some code that is not blank has no glyph of its character's:
  /// only the replacement, or nothing. A further font may have it.
  bool lacks_glyphs() const;

 private:
  int height_;
  std::vector<std::uint8_t> rows_;
  std::array<GlyphSource, 256> sources_{};
};

}  // namespace kpg
