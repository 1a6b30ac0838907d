#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/cp437_font.h"
#include "graphics/psf_font.h"
#include "tests/support/temp_folder.h"

namespace kpg {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put_utf8(Bytes& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<std::uint8_t>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<std::uint8_t>(0xC0 | c >> 6));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));
    out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  }
}

// Glyph g of the test fonts: every row is 0x11 * (g + 1), so glyphs differ.
std::uint8_t glyph_row(int glyph) { return static_cast<std::uint8_t>(0x11 * (glyph + 1)); }

struct GlyphEntry {
  std::vector<char32_t> code_points;
  std::vector<std::vector<char32_t>> sequences;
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
    for (std::uint32_t y = 0; y < height; ++y) out.push_back(glyph_row(static_cast<int>(g)));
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
      {0xE0, 0},  // alpha is missing too (the capital is not the small one)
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

TEST(Cp437FontTest, SystemFonts) {
  EXPECT_FALSE(Cp437Font::load(12)) << "only 8 and 16 lines are looked for";
  for (int height : {8, 16}) {
    const auto font = Cp437Font::load(height);
    if (!font) {
      std::cout << "no " << height << "-line console font installed\n";
      continue;
    }
    EXPECT_EQ(font->height(), height);
    for (int code : {0, 32, 255})
      for (int y = 0; y < height; ++y) EXPECT_EQ(font->row_bits(static_cast<std::uint8_t>(code), y), 0) << code;
    for (int code : {int{'A'}, int{'z'}, int{'0'}, 1, 16, 176, 219}) {
      int lit = 0;
      for (int y = 0; y < height; ++y) lit += font->row_bits(static_cast<std::uint8_t>(code), y) != 0;
      EXPECT_GT(lit, 0) << height << "-line font, code " << code;
    }
  }
}

}  // namespace
}  // namespace kpg
