// The page has no console fonts to read: its glyphs are the system's fonts
// converted when the page was built (make_glyph_source), and they stand in
// for the font files wherever the guide would read them.
#include <filesystem>
#include <optional>

#include "graphics/cp437_font.h"
#include "graphics/psf_font.h"

namespace kpg {
namespace bundled {
extern const unsigned char kGlyphs16[256 * 16];
extern const unsigned char kGlyphs8[256 * 8];
}  // namespace bundled

std::optional<PsfFont> PsfFont::read_file(const std::filesystem::path&) { return std::nullopt; }

std::optional<Cp437Font> Cp437Font::load_file(const std::filesystem::path&) { return std::nullopt; }

std::optional<Cp437Font> Cp437Font::load(int height) {
  if (height == 16) return Cp437Font(16, {std::begin(bundled::kGlyphs16), std::end(bundled::kGlyphs16)});
  if (height == 8) return Cp437Font(8, {std::begin(bundled::kGlyphs8), std::end(bundled::kGlyphs8)});
  return std::nullopt;
}

}  // namespace kpg
