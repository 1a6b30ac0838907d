#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "graphics/cp437.h"
#include "graphics/cp437_font.h"
#include "graphics/drawn_glyphs.h"
#include "graphics/psf_font.h"
#include "tests/support/temp_folder.h"

namespace kpg {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put_utf8(Bytes& out, char32_t c) {
  std::string bytes;
  append_utf8(bytes, c);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Glyph g of the test fonts: every row is 0x11 * (g + 1), so glyphs differ.
std::uint8_t glyph_row(int glyph) { return static_cast<std::uint8_t>(0x11 * (glyph + 1)); }

struct GlyphEntry {
  std::vector<char32_t> code_points;
  std::vector<std::vector<char32_t>> sequences;
  std::uint8_t row = 0;  // every row of the glyph; 0: glyph_row of its place
};

// A version 2 font 8 pixels wide and `height` rows high, one glyph per
// entry, with a Unicode table.
Bytes psf2(const std::vector<GlyphEntry>& glyphs, std::uint32_t height = 8) {
  Bytes out = {0x72, 0xB5, 0x4A, 0x86};
  put32(out, 0);                     // version
  put32(out, 32);                    // header size
  put32(out, 1);                     // has a Unicode table
  put32(out, static_cast<std::uint32_t>(glyphs.size()));
  put32(out, height);                // bytes a glyph
  put32(out, height);
  put32(out, 8);                     // width
  for (std::size_t g = 0; g < glyphs.size(); ++g)
    for (std::uint32_t y = 0; y < height; ++y)
      out.push_back(glyphs[g].row != 0 ? glyphs[g].row : glyph_row(static_cast<int>(g)));
  for (const GlyphEntry& entry : glyphs) {
    for (char32_t c : entry.code_points) put_utf8(out, c);
    for (const auto& sequence : entry.sequences) {
      out.push_back(0xFE);
      for (char32_t c : sequence) put_utf8(out, c);
    }
    out.push_back(0xFF);
  }
  return out;
}

// The small font most cases use.
const std::vector<GlyphEntry> kGlyphs = {
    {{0xFFFD}, {}},                        // 0: the replacement
    {{'A', 0x0391}, {}},                   // 1: A, and Greek capital alpha
    {{0x25B6}, {}},                        // 2: a pointer, but not the PC's own
    {{0x263A}, {{'B', 0x0301}}},           // 3: smiling face; B with an accent as a sequence only
    {{' '}, {}},                           // 4: a space that is not blank
};

std::optional<int> glyph_shown(const Cp437Font& font, std::uint8_t code) {
  const std::uint8_t row = font.row_bits(code, 0);
  if (row == 0) return std::nullopt;
  for (int g = 0; g < 16; ++g)
    if (glyph_row(g) == row) return g;
  return -1;
}

TEST(PsfFontTest, ReadsVersion2WithItsUnicodeTable) {
  const auto font = PsfFont::parse(psf2(kGlyphs));
  ASSERT_TRUE(font);
  EXPECT_EQ(font->width(), 8);
  EXPECT_EQ(font->height(), 8);
  EXPECT_EQ(font->glyph_count(), 5);
  EXPECT_EQ(font->glyph_for('A'), 1);
  EXPECT_EQ(font->glyph_for(0x0391), 1);
  EXPECT_EQ(font->glyph_for(0x263A), 3);
  EXPECT_EQ(font->glyph_for('B'), std::nullopt) << "B only starts a sequence";
  EXPECT_EQ(font->glyph_for('Z'), std::nullopt);
  // 0x22 = 0010 0010: pixels 2 and 6 of glyph 1.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(font->pixel(1, x, 5), x == 2 || x == 6) << x;
  EXPECT_FALSE(font->pixel(9, 0, 0));
}

TEST(PsfFontTest, ReadsVersion1WithAndWithoutATable) {
  Bytes with_table = {0x36, 0x04, 0x02, 8};
  for (int g = 0; g < 256; ++g)
    for (int y = 0; y < 8; ++y) with_table.push_back(static_cast<std::uint8_t>(g));
  Bytes without_table = with_table;
  without_table[2] = 0x00;
  for (int g = 0; g < 256; ++g) {
    if (g == 5) {
      for (std::uint16_t c : {std::uint16_t{'A'}, std::uint16_t{0xFFFE}, std::uint16_t{'C'}, std::uint16_t{0x0327}}) {
        with_table.push_back(static_cast<std::uint8_t>(c & 0xFF));
        with_table.push_back(static_cast<std::uint8_t>(c >> 8));
      }
    }
    with_table.push_back(0xFF);
    with_table.push_back(0xFF);
  }
  const auto mapped = PsfFont::parse(with_table);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->glyph_count(), 256);
  EXPECT_EQ(mapped->glyph_for('A'), 5);
  EXPECT_EQ(mapped->glyph_for('C'), std::nullopt);
  const auto cp437_mapped = Cp437Font::from_psf(*mapped);
  ASSERT_TRUE(cp437_mapped);
  EXPECT_EQ(cp437_mapped->row_bits('A', 0), 5);

  const auto plain = PsfFont::parse(without_table);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_unicode_table());
  const auto in_pc_order = Cp437Font::from_psf(*plain);
  ASSERT_TRUE(in_pc_order);
  EXPECT_EQ(in_pc_order->row_bits('A', 7), 'A') << "glyph n taken for code n";
  EXPECT_EQ(in_pc_order->row_bits(32, 0), 0);
}

TEST(PsfFontTest, RefusesWhatIsNotAWholeFont) {
  Bytes truncated = psf2(kGlyphs);
  truncated.resize(32 + 3 * 8);
  Bytes wrong_size = psf2(kGlyphs);
  wrong_size[20] = 9;  // bytes a glyph that do not match 8 rows of 1 byte
  Bytes huge_height = psf2(kGlyphs);
  huge_height[24] = 0;
  huge_height[27] = 1;
  Bytes no_glyphs = psf2({});
  struct Case {
    std::string name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"not a font", {'h', 'e', 'l', 'l', 'o'}},
      {"bitmaps cut short", truncated},
      {"glyph size mismatch", wrong_size},
      {"height out of range", huge_height},
      {"no glyphs", no_glyphs},
      {"version 1 header only", {0x36, 0x04, 0x00, 8}},
      {"version 1 of height 0", {0x36, 0x04, 0x00, 0}},
  };
  for (const Case& c : cases) EXPECT_FALSE(PsfFont::parse(c.bytes)) << c.name;
}

TEST(PsfFontTest, SurvivesAMangledUnicodeTable) {
  Bytes bytes = psf2(kGlyphs);
  // A stray continuation byte and a cut-off sequence in glyph 0's entry, and
  // no end mark for the last glyph.
  bytes.insert(bytes.begin() + 32 + 5 * 8, {0x80, 0xE2, 0x98});
  bytes.pop_back();
  const auto font = PsfFont::parse(bytes);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->glyph_for('A'), 1);
  EXPECT_EQ(font->glyph_for(' '), 4);
}

TEST(PsfFontTest, WiderGlyphsReadButAreNoPcFont) {
  Bytes bytes = {0x72, 0xB5, 0x4A, 0x86};
  for (std::uint32_t word : {0u, 32u, 0u, 1u, 2u * 2u, 2u, 9u}) put32(bytes, word);
  bytes.insert(bytes.end(), {0x00, 0x80, 0xFF, 0x80});  // two rows of 9 pixels
  const auto font = PsfFont::parse(bytes);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->bytes_per_row(), 2);
  EXPECT_TRUE(font->pixel(0, 8, 0));
  EXPECT_FALSE(font->pixel(0, 7, 0));
  EXPECT_TRUE(font->pixel(0, 7, 1));
  EXPECT_FALSE(Cp437Font::from_psf(*font));
}

TEST(PsfFontTest, ReadsPlainAndCompressedFiles) {
  testing::TempFolder folder;
  const Bytes bytes = psf2(kGlyphs);
  const auto plain = folder.write("test.psf", bytes);
  const auto compressed = folder.path() / "test.psf.gz";
  gzFile out = gzopen(compressed.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
  gzclose(out);
  Bytes cut = bytes;
  cut.resize(40);
  const auto short_file = folder.write("short.psf", cut);

  for (const auto& path : {plain, compressed}) {
    const auto font = Cp437Font::load_file(path);
    ASSERT_TRUE(font) << path.filename();
    EXPECT_EQ(glyph_shown(*font, 'A'), 1) << path.filename();
  }
  EXPECT_FALSE(Cp437Font::load_file(short_file));
  EXPECT_FALSE(Cp437Font::load_file(folder.path() / "missing.psf"));
  EXPECT_FALSE(Cp437Font::load_file(folder.path()));
}

TEST(Cp437FontTest, CodesFindTheirGlyphsThroughUnicode) {
  const auto font = Cp437Font::from_psf(*PsfFont::parse(psf2(kGlyphs)));
  ASSERT_TRUE(font);
  struct Case {
    int code;
    std::optional<int> glyph;  // nullopt: blank
  } cases[] = {
      {'A', 1},
      {1, 3},     // the smiling face
      {16, 2},    // the PC's pointer is missing; the look-alike stands in
      {'B', 0},   // missing: the replacement
      {0x80, 0},  // missing too
      {0, std::nullopt},
      {32, std::nullopt},   // blank although the font's space is not
      {255, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(glyph_shown(*font, static_cast<std::uint8_t>(c.code)), c.glyph) << c.code;
}

TEST(Cp437FontTest, MissingGlyphIsBlankWithoutAReplacement) {
  std::vector<GlyphEntry> glyphs(kGlyphs.begin() + 1, kGlyphs.end());
  const auto font = Cp437Font::from_psf(*PsfFont::parse(psf2(glyphs)));
  ASSERT_TRUE(font);
  EXPECT_EQ(glyph_shown(*font, 'B'), std::nullopt);
  EXPECT_EQ(glyph_shown(*font, 'A'), 0);  // 'A' is the first glyph now
}

TEST(Cp437FontTest, EachCodeTakesTheFirstFontThatDrawsItsOwnCharacter) {
  // The first font is small: one glyph stands for the single and the double
  // vertical line, its right-pointing triangle is its arrow's bitmap, and
  // alpha has a slot of its own that holds the sharp s's bitmap.
  const std::vector<GlyphEntry> small = {
      {{0xFFFD}, {}, 0x01},
      {{'A'}, {}, 0x02},
      {{0x2502, 0x2551}, {}, 0x03},  // single and double vertical line
      {{0x2192}, {}, 0x04},          // right arrow
      {{0x25B6}, {}, 0x04},          // a triangle drawn as the arrow
      {{0x00DF}, {}, 0x05},          // sharp s
      {{0x03B1}, {}, 0x05},          // alpha, drawn as the sharp s
  };
  const std::vector<GlyphEntry> full = {
      {{'A'}, {}, 0x12}, {{0x2502}, {}, 0x13}, {{0x2551}, {}, 0x14}, {{0x25B6}, {}, 0x16}, {{0x03B1}, {}, 0x17},
  };
  const std::vector<PsfFont> fonts = {*PsfFont::parse(psf2(small)), *PsfFont::parse(psf2(full))};
  const auto font = Cp437Font::assemble(fonts);
  ASSERT_TRUE(font);
  struct Case {
    int code;
    std::uint8_t row;
    GlyphOrigin origin;
    int from;
  } cases[] = {
      {'A', 0x02, GlyphOrigin::exact, 0},         // the first font that has it
      {0xB3, 0x13, GlyphOrigin::exact, 1},        // shared with the double line: not from the first
      {0xBA, 0x14, GlyphOrigin::exact, 1},
      {0x1A, 0x04, GlyphOrigin::exact, 0},        // the arrow is the arrow's own
      {0x10, 0x16, GlyphOrigin::look_alike, 1},   // the pointer: a triangle, not the arrow
      {0xE1, 0x01, GlyphOrigin::replacement, 0},  // its bitmap is alpha's too: neither is trusted
      {0xE0, 0x17, GlyphOrigin::exact, 1},        // alpha, not the sharp s's bitmap
      {'B', 0x01, GlyphOrigin::replacement, 0},   // nobody has it
      {0x20, 0x00, GlyphOrigin::blank, -1},
  };
  for (const Case& c : cases) {
    const auto code = static_cast<std::uint8_t>(c.code);
    EXPECT_EQ(font->row_bits(code, 3), c.row) << c.code;
    EXPECT_EQ(font->source(code).origin, c.origin) << c.code;
    EXPECT_EQ(font->source(code).font, c.from) << c.code;
  }
  // No font has the peseta sign: it is drawn, and no better glyph exists.
  EXPECT_EQ(font->source(0x9E).origin, GlyphOrigin::drawn);
  EXPECT_NE(font->row_bits(0x9E, 0) | font->row_bits(0x9E, 2), 0);
  EXPECT_TRUE(font->lacks_glyphs()) << "B has only the replacement";
}

TEST(Cp437FontTest, DrawnGlyphsFillATallerCell) {
  const auto font = Cp437Font::assemble(std::vector<PsfFont>{*PsfFont::parse(psf2({{{'A'}, {}}}, 16))});
  ASSERT_TRUE(font);
  const auto drawing = drawn_glyph(0xF0);  // identical-to
  ASSERT_TRUE(drawing);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(font->row_bits(0xF0, y), (*drawing)[static_cast<std::size_t>(y / 2)]) << y;
}

// How many separate runs of ink a glyph row has.
int ink_runs(std::uint8_t row) {
  int runs = 0;
  for (int x = 0; x < 8; ++x)
    if ((row & (0x80 >> x)) && (x == 0 || !(row & (0x80 >> (x - 1))))) ++runs;
  return runs;
}

// The fonts the system installs, as the window and the page draw with them:
// every code shows its own character's glyph and no two codes look alike.
TEST(Cp437FontTest, SystemFontsShowEveryCodeAsItsOwnCharacter) {
  EXPECT_FALSE(Cp437Font::assemble_installed(12)) << "only 8 and 16 lines are looked for";
  for (int height : {8, 16}) {
    const auto font = Cp437Font::assemble_installed(height);
    if (!font) GTEST_SKIP() << "no " << height << "-line console font installed";
    ASSERT_EQ(font->height(), height);
    std::map<std::string, int> code_of_glyph;  // the rows as bytes
    for (int code = 0; code < 256; ++code) {
      const auto c = static_cast<std::uint8_t>(code);
      const GlyphSource& source = font->source(c);
      std::string rows;
      for (int y = 0; y < height; ++y) rows.push_back(static_cast<char>(font->row_bits(c, y)));
      const bool blank = std::all_of(rows.begin(), rows.end(), [](char row) { return row == 0; });
      if (code == 0 || code == 32 || code == 255) {
        EXPECT_TRUE(blank && source.origin == GlyphOrigin::blank) << code;
        continue;
      }
      EXPECT_FALSE(blank) << height << "-line font, code " << code;
      switch (source.origin) {
        case GlyphOrigin::exact:
          EXPECT_EQ(source.character, cp437_to_unicode(c)) << code;
          break;
        case GlyphOrigin::look_alike:
          EXPECT_TRUE(code == 16 || code == 17) << "code " << code << " shows U+" << std::hex
                                                << static_cast<unsigned>(source.character);
          break;
        case GlyphOrigin::drawn:
          EXPECT_EQ(height, 8) << "the 16-line fonts have code " << code;
          break;
        default:
          ADD_FAILURE() << height << "-line font has no glyph for code " << code;
      }
      const auto [other, added] = code_of_glyph.emplace(rows, code);
      EXPECT_TRUE(added) << height << "-line font: codes " << other->second << " and " << code << " look alike";
    }
    // The pointer is a triangle pointing right: one run of ink a row from
    // the left edge of the ink, widest in the middle; not the arrow.
    int widest = 0, widest_row = -1, first = height, last = -1, left = 8;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t row = font->row_bits(16, y);
      if (row == 0) continue;
      EXPECT_EQ(ink_runs(row), 1) << height << "-line pointer, row " << y;
      first = std::min(first, y);
      last = y;
      left = std::min(left, std::countl_zero(row));
      if (std::popcount(row) > widest) widest = std::popcount(row), widest_row = y;
    }
    for (int y = first; y <= last; ++y) EXPECT_EQ(std::countl_zero(font->row_bits(16, y)), left) << y;
    EXPECT_GE(widest, 5);
    EXPECT_LE(std::abs(2 * widest_row - (first + last)), 2) << "widest row " << widest_row;
    // The double vertical line has two strokes where the single has one.
    EXPECT_EQ(ink_runs(font->row_bits(0xBA, height / 2)), 2);
    EXPECT_EQ(ink_runs(font->row_bits(0xB3, height / 2)), 1);
  }
}

// The glyphs compiled into the guide are the installed fonts as assembled
// here, row for row: converting them at build time changed nothing of how
// they look.
TEST(Cp437FontTest, CompiledInGlyphsAreTheInstalledFontsAssembled) {
  EXPECT_FALSE(Cp437Font::load(12));
  for (int height : {8, 16}) {
    const auto installed = Cp437Font::assemble_installed(height);
    if (!installed) GTEST_SKIP() << "no " << height << "-line console font installed";
    const auto compiled = Cp437Font::load(height);
    ASSERT_TRUE(compiled) << height;
    ASSERT_EQ(compiled->height(), height);
    int differing = 0;
    for (int code = 0; code < 256; ++code)
      for (int y = 0; y < height; ++y) {
        const auto c = static_cast<std::uint8_t>(code);
        if (compiled->row_bits(c, y) != installed->row_bits(c, y)) ++differing;
      }
    EXPECT_EQ(differing, 0) << "rows of the " << height << "-line glyphs";
  }
}

}  // namespace
}  // namespace kpg
