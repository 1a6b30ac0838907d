/*
 * Checks load_picture, which copies a picture file into the frame buffer. The helpers build files
 * from a seven-byte header and data bytes that depend on their target offset, so the whole buffer
 * can be checked without a reference copy. A file with less data than its header promises still
 * loads what it has before error 54, while a wrong segment or a range past the buffer loads
 * nothing. Open descriptors are counted through /proc/self/fd, as Linux provides it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphics_screen.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_folder.h"

namespace kpg {
namespace {

using testing::error_of;
using Bytes = std::vector<std::uint8_t>;

// Each field is 16 bits, low byte first: segment 0xA000 becomes 0x00, 0xA0.
Bytes header(unsigned segment, unsigned offset, unsigned length, std::uint8_t mark = 0xFD) {
  return {mark,
          static_cast<std::uint8_t>(segment & 0xFF), static_cast<std::uint8_t>(segment >> 8),
          static_cast<std::uint8_t>(offset & 0xFF),  static_cast<std::uint8_t>(offset >> 8),
          static_cast<std::uint8_t>(length & 0xFF),  static_cast<std::uint8_t>(length >> 8)};
}

// The data byte that goes to frame buffer offset `o`: never 0, so that a
// loaded byte is always told from the blank screen.
std::uint8_t data_byte(std::size_t o) { return static_cast<std::uint8_t>(1 + o % 251); }

// `data_bytes` is separate from `length` so that a file can hold less or more than its header
// says.
Bytes picture(unsigned segment, unsigned offset, unsigned length, std::size_t data_bytes, std::uint8_t mark = 0xFD) {
  Bytes bytes = header(segment, offset, length, mark);
  for (std::size_t i = 0; i < data_bytes; ++i) bytes.push_back(data_byte(offset + i));
  return bytes;
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  // The iterator's own descriptor is counted too, but in each call alike, so comparing two counts
  // still works.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class PictureFileTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  std::unique_ptr<GraphicsScreen> screen_ = std::make_unique<GraphicsScreen>();

  // Frame buffer offsets holding their data byte, and all other bytes 0.
  ::testing::AssertionResult holds(std::size_t from, std::size_t count) const {
    const auto& buffer = screen_->frame_buffer();
    for (std::size_t o = 0; o < buffer.size(); ++o) {
      // With a count of 0 the whole buffer must be blank.
      const std::uint8_t want = (o >= from && o < from + count) ? data_byte(o) : 0;
      if (buffer[o] != want)
        return ::testing::AssertionFailure() << "offset " << o << " is " << int{buffer[o]} << ", want " << int{want};
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(PictureFileTest, HeaderCases) {
  // 65000 + 537 is 65537, one past the 65536 bytes of the buffer. In the last case the sum is
  // 131070, which cut to 16 bits would be 65534 and seem to fit.
  struct Case {
    std::string name;
    Bytes file;
    int error;
    std::size_t loaded_from, loaded_count;
  } cases[] = {
      {"whole screen", picture(0xA000, 0, 64000, 64000), 0, 0, 64000},
      {"part of a row", picture(0xA000, 321, 50, 50), 0, 321, 50},
      {"into the hidden end", picture(0xA000, 64000, 1536, 1536), 0, 64000, 1536},
      {"last byte of the buffer", picture(0xA000, 65535, 1, 1), 0, 65535, 1},
      {"bytes after the data ignored", picture(0xA000, 10, 5, 40), 0, 10, 5},
      {"another mark loads the same", picture(0xA000, 0, 640, 640, 0x00), 0, 0, 640},
      {"length 0", picture(0xA000, 100, 0, 20), 0, 0, 0},
      {"10 bytes short", picture(0xA000, 0, 64000, 63990), 54, 0, 63990},
      {"no data at all", picture(0xA000, 0, 64000, 0), 54, 0, 0},
      {"shorter than its header", Bytes{0xFD, 0x00, 0xA0, 0x00, 0x00, 0x10}, 54, 0, 0},
      {"empty file", Bytes{}, 54, 0, 0},
      {"other segment", picture(0xB800, 0, 4000, 4000), 54, 0, 0},
      {"segment 0", picture(0x0000, 0, 10, 10), 54, 0, 0},
      {"runs past the buffer", picture(0xA000, 65000, 537, 537), 54, 0, 0},
      {"largest offset and length", picture(0xA000, 65535, 65535, 65535), 54, 0, 0},
  };
  for (const Case& c : cases) {
    folder_.write("PICTURE.PIC", c.file);
    // `holds` expects 0 outside the loaded range, so the previous case's picture has to go.
    screen_->reset();
    const auto generation = screen_->generation();
    const std::size_t descriptors = open_descriptors();
    EXPECT_EQ(error_of([&] { screen_->load_picture(folder_.path(), "PICTURE.PIC"); }), c.error) << c.name;
    EXPECT_TRUE(holds(c.loaded_from, c.loaded_count)) << c.name;
    // A short file that loaded some bytes counts as a change despite its error; length 0 does not.
    EXPECT_EQ(screen_->generation() > generation, c.loaded_count > 0) << c.name;
    EXPECT_EQ(open_descriptors(), descriptors) << c.name << ": the file was left open";
  }
}

TEST_F(PictureFileTest, PictureReplacesOnlyWhatItCovers) {
  screen_->set_pixel(0, 0, 200);
  screen_->set_pixel(10, 0, 200);
  // Covers offsets 5 to 7 of the top row, between the two pixels set above.
  folder_.write("PART.PIC", picture(0xA000, 5, 3, 3));
  screen_->load_picture(folder_.path(), "PART.PIC");
  EXPECT_EQ(screen_->pixel(0, 0), 200);
  EXPECT_EQ(screen_->pixel(5, 0), data_byte(5));
  EXPECT_EQ(screen_->pixel(7, 0), data_byte(7));
  EXPECT_EQ(screen_->pixel(10, 0), 200);
}

TEST_F(PictureFileTest, FilesThatCannotBeOpened) {
  std::filesystem::create_directory(folder_.path() / "FOLDER.PIC");
  // A missing file, a missing folder on the way and a folder in place of the file each give their
  // own error.
  struct Case {
    std::string name;
    int error;
  } cases[] = {
      {"MISSING.PIC", 53},
      {"NOWHERE/MAP.PIC", 76},
      {"FOLDER.PIC", 75},
  };
  for (const Case& c : cases) {
    const std::size_t descriptors = open_descriptors();
    EXPECT_EQ(error_of([&] { screen_->load_picture(folder_.path(), c.name); }), c.error) << c.name;
    EXPECT_EQ(open_descriptors(), descriptors) << c.name;
  }
}

}  // namespace
}  // namespace kpg
