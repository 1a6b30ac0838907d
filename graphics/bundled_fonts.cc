// The glyphs the guide draws with, compiled in: the build machine's console
// fonts as make_glyph_source assembled them into a source in the build
// folder, so that no start reads a font file and the package needs no
// font package.
#include <iterator>
#include <optional>

#include "graphics/cp437_font.h"

namespace kpg {
namespace bundled {
extern const unsigned char kGlyphs16[256 * 16];
extern const unsigned char kGlyphs8[256 * 8];
}  // namespace bundled

std::optional<Cp437Font> Cp437Font::load(int height) {
  if (height == 16) return Cp437Font(16, {std::begin(bundled::kGlyphs16), std::end(bundled::kGlyphs16)});
  if (height == 8) return Cp437Font(8, {std::begin(bundled::kGlyphs8), std::end(bundled::kGlyphs8)});
  return std::nullopt;
}

}  // namespace kpg
