// make_glyph_source OUTPUT.cc
//
// Writes a C++ source holding the 256 glyphs of the 16-line and the 8-line
// console fonts this system installs, assembled as Cp437Font does, which
// the guide (and the web page) compile in and draw with. The fonts stay the
// system's: the source is made in the build folder at each build and never
// kept with ours.
#include <cstdio>
#include <fstream>
#include <optional>

#include "graphics/cp437_font.h"

namespace {

void write_rows(std::ofstream& out, const char* name, const kpg::Cp437Font& font) {
  out << "extern const unsigned char " << name << "[" << 256 * font.height() << "] = {";
  for (int code = 0; code < 256; ++code) {
    out << "\n   ";
    for (int row = 0; row < font.height(); ++row)
      out << ' ' << static_cast<int>(font.row_bits(static_cast<std::uint8_t>(code), row)) << ',';
  }
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_glyph_source OUTPUT.cc\n");
    return 2;
  }
  const std::optional<kpg::Cp437Font> tall = kpg::Cp437Font::assemble_installed(16);
  const std::optional<kpg::Cp437Font> short_cells = kpg::Cp437Font::assemble_installed(8);
  if (!tall || !short_cells) {
    std::fprintf(stderr, "make_glyph_source: no 8- and 16-line console fonts are installed (Debian: console-setup-linux)\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << "// Made by make_glyph_source from the system's console fonts; not a source to edit.\n"
         "namespace kpg::bundled {\n";
  write_rows(out, "kGlyphs16", *tall);
  write_rows(out, "kGlyphs8", *short_cells);
  out << "}  // namespace kpg::bundled\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_glyph_source: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
