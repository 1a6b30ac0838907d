// The data files bundled in data/: they are exactly what make_guide_data
// writes, and their content is what the guide's screens rely on (84 parks
// in list order, names that fit the list's column, classes and services the
// detail and search screens can show, dots on the map's land, a palette of
// six-bit values).
#include <stdlib.h>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "datafile/field_reader.h"
#include "tools/map_legend.h"

namespace kpg {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr std::size_t kHeaderSize = 7;
constexpr std::string_view kParkFile = "KSTVPARK.DAT";
constexpr std::string_view kPictureFile = "KSTVMAP.PIC";
constexpr std::string_view kPaletteFile = "KSTVMAP.DAT";
constexpr std::array<std::string_view, 3> kDataFiles{kParkFile, kPictureFile, kPaletteFile};

std::filesystem::path data_folder() { return std::filesystem::path(KPG_SOURCE_DIR) / "data"; }

std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The lines of a file that must end every line with CR LF; a CR or LF
/// anywhere else makes the test fail.
std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last line has no CR LF";
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << "a lone CR or LF in line " << lines.size();
    start = end + 2;
  }
  return lines;
}

struct Park {
  std::string name;
  std::int16_t park_class = 0;
  std::int16_t services = 0;
  std::int16_t map_x = 0;
  std::int16_t map_y = 0;
  bool in_caldoren() const { return map_x == 0 && map_y == 0; }
};

/// The parks before the end marker, read the way the guide loads them. Stops
/// after 100 names without a marker, which the test then reports.
std::vector<Park> read_parks() {
  FieldReader reader(data_folder());
  reader.open_input(kParkFile);
  std::vector<Park> parks;
  for (;;) {
    Park park;
    park.name = reader.read_text_field();
    if (park.name == "{{END}}" || parks.size() == 100) break;
    park.park_class = reader.read_int_field();
    park.services = reader.read_int_field();
    park.map_x = reader.read_int_field();
    park.map_y = reader.read_int_field();
    parks.push_back(park);
  }
  reader.close_all_files();
  return parks;
}

/// The picture's pixels, one register number each, 320 a row.
std::string read_pixels() {
  const std::string bytes = read_bytes(data_folder() / kPictureFile);
  if (bytes.size() < kHeaderSize) return {};
  return bytes.substr(kHeaderSize);
}

std::uint8_t pixel(const std::string& pixels, int x, int y) {
  return static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(y * kWidth + x)]);
}

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TEST(BundledData, GeneratorWritesTheCommittedFilesByteForByte) {
  const std::filesystem::path tool = std::filesystem::path(KPG_BINARY_DIR) / "make_guide_data";
  ASSERT_TRUE(std::filesystem::exists(tool)) << "build the default target first: " << tool;
  testing::TempFolder output;
  const std::string command = shell_quoted(tool.string()) + " " + shell_quoted(output.path().string());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (std::string_view name : kDataFiles) {
    SCOPED_TRACE(std::string(name));
    const std::string fresh = read_bytes(output.path() / name);
    const std::string committed = read_bytes(data_folder() / name);
    EXPECT_EQ(fresh.size(), committed.size());
    const auto [at_fresh, at_committed] = std::mismatch(fresh.begin(), fresh.end(), committed.begin(), committed.end());
    EXPECT_TRUE(at_fresh == fresh.end() && at_committed == committed.end())
        << "first difference at byte " << (at_fresh - fresh.begin());
  }
}

TEST(BundledParkFile, HoldsEightyFourParksThenTheEndMarkerAndNothingElse) {
  const std::vector<Park> parks = read_parks();
  EXPECT_EQ(parks.size(), 84u);
  FieldReader reader(data_folder());
  reader.open_input(kParkFile);
  for (std::size_t field = 0; field < parks.size() * 5 + 1; ++field) reader.read_text_field();
  try {
    reader.read_text_field();
    ADD_FAILURE() << "a field after the end marker";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), kInputPastEndOfFile);
  }
}

// Three CR LF lines a park, so that the file reads the same on the original
// system, whose reader sees no line end in a lone LF; only a name holding a
// comma is quoted.
TEST(BundledParkFile, IsWrittenThreeCrLfLinesAParkWithOnlyCommaNamesQuoted) {
  const std::vector<Park> parks = read_parks();
  const std::vector<std::string> lines = crlf_lines(read_bytes(data_folder() / kParkFile));
  ASSERT_EQ(lines.size(), parks.size() * 3 + 1);
  for (std::size_t i = 0; i < parks.size(); ++i) {
    const Park& park = parks[i];
    SCOPED_TRACE(park.name);
    const bool comma = park.name.find(',') != std::string::npos;
    EXPECT_EQ(lines[3 * i], comma ? '"' + park.name + '"' : park.name);
    EXPECT_EQ(lines[3 * i + 1], std::to_string(park.park_class) + "," + std::to_string(park.services));
    EXPECT_EQ(lines[3 * i + 2], std::to_string(park.map_x) + "," + std::to_string(park.map_y));
  }
  EXPECT_EQ(lines.back(), "{{END}}");
}

// Nothing sorts the list at run time, and the left column's names must end
// before the right column's pointer at column 40.
TEST(BundledParkFile, NamesAscendInByteOrderAndFitTheListColumn) {
  const std::vector<Park> parks = read_parks();
  ASSERT_FALSE(parks.empty());
  int with_comma = 0;
  for (std::size_t i = 0; i < parks.size(); ++i) {
    SCOPED_TRACE(parks[i].name);
    EXPECT_FALSE(parks[i].name.empty());
    EXPECT_LE(parks[i].name.size(), 38u);
    if (i > 0) {
      EXPECT_LT(parks[i - 1].name, parks[i].name);
    }
    if (parks[i].name.find(',') != std::string::npos) ++with_comma;
  }
  EXPECT_GE(with_comma, 1);
}

TEST(BundledParkFile, EveryClassAppearsAndServicesAreSumsOfTheTwelveValues) {
  const std::vector<Park> parks = read_parks();
  std::set<int> classes;
  int without_services = 0;
  for (const Park& park : parks) {
    SCOPED_TRACE(park.name);
    EXPECT_GE(park.park_class, 1);
    EXPECT_LE(park.park_class, 4);
    EXPECT_GE(park.services, 0);
    EXPECT_LE(park.services, 4095);
    classes.insert(park.park_class);
    if (park.services == 0) ++without_services;
  }
  EXPECT_EQ(classes, (std::set<int>{1, 2, 3, 4}));
  EXPECT_GE(without_services, 1);
  // A search for any one service must list several parks.
  for (int service = 1; service <= 2048; service *= 2) {
    SCOPED_TRACE(service);
    int offering = 0;
    for (const Park& park : parks) offering += (park.services & service) != 0;
    EXPECT_GE(offering, 3);
  }
}

TEST(BundledParkFile, ThreeParksLieInCaldorenAndEveryOtherDotOnLand) {
  const std::vector<Park> parks = read_parks();
  const std::string pixels = read_pixels();
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
  int in_caldoren = 0;
  std::vector<const Park*> on_map;
  for (const Park& park : parks) {
    SCOPED_TRACE(park.name);
    if (park.in_caldoren()) {
      ++in_caldoren;
      continue;
    }
    // The dot's 5 x 5 box from (map_x, map_y) lies whole on the picture...
    ASSERT_GE(park.map_x, 0);
    ASSERT_GE(park.map_y, 0);
    ASSERT_LE(park.map_x + 4, kWidth - 1);
    ASSERT_LE(park.map_y + 4, kHeight - 1);
    // ...and on dry land.
    for (int y = park.map_y; y < park.map_y + 5; ++y) {
      for (int x = park.map_x; x < park.map_x + 5; ++x) {
        EXPECT_TRUE(map_legend::is_land(pixel(pixels, x, y)))
            << "pixel (" << x << ", " << y << ") is register " << int{pixel(pixels, x, y)};
      }
    }
    for (const Park* other : on_map) {
      const bool apart = std::abs(park.map_x - other->map_x) >= 5 || std::abs(park.map_y - other->map_y) >= 5;
      EXPECT_TRUE(apart) << "the dot overlaps " << other->name << "'s";
    }
    on_map.push_back(&park);
  }
  EXPECT_EQ(in_caldoren, 3);
}

// The map view draws the dot in register 255 and fills up to the first
// pixel of that register, so the picture must not hold one.
TEST(BundledMap, PictureIsAFullScreenFrameBufferImageWithoutTheDotRegister) {
  const std::string bytes = read_bytes(data_folder() / kPictureFile);
  ASSERT_EQ(bytes.size(), kHeaderSize + static_cast<std::size_t>(kWidth * kHeight));
  EXPECT_EQ(bytes.substr(0, kHeaderSize), std::string("\xFD\x00\xA0\x00\x00\x00\xFA", kHeaderSize));
  EXPECT_EQ(read_pixels().find(static_cast<char>(map_legend::kDot)), std::string::npos);
}

TEST(BundledMap, PaletteHoldsSevenHundredSixtyEightSixBitValues) {
  crlf_lines(read_bytes(data_folder() / kPaletteFile));
  FieldReader reader(data_folder());
  reader.open_input(kPaletteFile);
  for (int n = 0; n < 768; ++n) {
    const std::int16_t value = reader.read_int_field();
    EXPECT_GE(value, 0) << "value " << n;
    EXPECT_LE(value, 63) << "value " << n;
  }
  try {
    reader.read_int_field();
    ADD_FAILURE() << "more than 768 values";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), kInputPastEndOfFile);
  }
}

}  // namespace
}  // namespace kpg
