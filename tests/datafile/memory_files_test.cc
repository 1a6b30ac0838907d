#include "datafile/memory_files.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/error.h"

namespace kpg {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

int open_error(MemoryFiles& files, const std::filesystem::path& folder, std::string_view name) {
  try {
    files.close(files.open(folder, name));
  } catch (const ProgramError& error) {
    return error.number();
  }
  return 0;
}

// Everything a descriptor gives, read `chunk` bytes at a time.
std::string read_all(MemoryFiles& files, int descriptor, std::size_t chunk) {
  std::string text;
  char buffer[64];
  while (const std::size_t count = files.read(descriptor, buffer, chunk)) text.append(buffer, count);
  return text;
}

class MemoryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.put("/data/KSTVPARK.DAT", bytes_of("\"Pine Lake\",1,2,3,4\r\n"));
    files_.put("/data/maps/KSTVMAP.DAT", bytes_of("12,34\r\n"));
  }
  MemoryFiles files_;
};

// The same errors the system's opening gives for the same cases.
TEST_F(MemoryFilesTest, MapsWhatIsMissingOntoFileErrors) {
  struct Case {
    std::filesystem::path folder;
    std::string_view name;
    int error;  // 0: opens
  };
  const Case cases[] = {
      {"/data", "KSTVPARK.DAT", 0},
      {"/data", "maps/KSTVMAP.DAT", 0},
      {"/data/maps", "KSTVMAP.DAT", 0},
      {"/elsewhere", "/data/KSTVPARK.DAT", 0},  // an absolute name keeps its own folder
      {"/data", "", kBadFileNameOrNumber},
      {"/data", "KSTVMAP.PIC", kFileNotFound},   // the folder holds others
      {"/data", "kstvpark.dat", kFileNotFound},  // names are told apart by case, as on the system
      {"/data/maps", "KSTVPARK.DAT", kFileNotFound},
      {"/nowhere", "KSTVPARK.DAT", kPathNotFound},
      {"/data/none", "KSTVPARK.DAT", kPathNotFound},
      {"/data", "maps", kPathFileAccessError},  // a folder is no data file
  };
  for (const Case& c : cases)
    EXPECT_EQ(open_error(files_, c.folder, c.name), c.error) << c.folder << " " << c.name;
}

TEST_F(MemoryFilesTest, ReadsInAnyChunksToTheEnd) {
  for (std::size_t chunk : {1, 5, 64}) {
    const int descriptor = files_.open("/data", "KSTVPARK.DAT");
    EXPECT_EQ(read_all(files_, descriptor, chunk), "\"Pine Lake\",1,2,3,4\r\n") << chunk;
    char byte;
    EXPECT_EQ(files_.read(descriptor, &byte, 1), 0u) << "the end stays the end";
    EXPECT_TRUE(files_.close(descriptor));
  }
}

TEST_F(MemoryFilesTest, EachOpenHasItsOwnPositionAndKeepsTheBytesItOpened) {
  const int first = files_.open("/data", "KSTVPARK.DAT");
  char buffer[6];
  ASSERT_EQ(files_.read(first, buffer, 6), 6u);
  const int second = files_.open("/data", "KSTVPARK.DAT");
  EXPECT_NE(first, second);
  // Replaced while open (the page handing a newer copy over): the open
  // descriptor reads on in the copy it opened, a new one reads the new.
  files_.put("/data/KSTVPARK.DAT", bytes_of("\"Cedar Bay\",5,6,7,8\r\n"));
  const int third = files_.open("/data", "KSTVPARK.DAT");
  EXPECT_EQ(read_all(files_, first, 64), "Lake\",1,2,3,4\r\n");
  EXPECT_EQ(read_all(files_, second, 64), "\"Pine Lake\",1,2,3,4\r\n");
  EXPECT_EQ(read_all(files_, third, 64), "\"Cedar Bay\",5,6,7,8\r\n");
  for (int descriptor : {first, second, third}) EXPECT_TRUE(files_.close(descriptor));
}

TEST_F(MemoryFilesTest, ClosingGivesThePlaceBackAndLeavesOtherDescriptorsAlone) {
  const int descriptor = files_.open("/data", "KSTVPARK.DAT");
  EXPECT_GE(descriptor, MemoryFiles::kFirstDescriptor) << "clear of the system's descriptors";
  EXPECT_EQ(files_.open_count(), 1u);
  EXPECT_FALSE(files_.close(2)) << "the standard error stream is none of these";
  EXPECT_TRUE(files_.close(descriptor));
  EXPECT_FALSE(files_.close(descriptor)) << "closed once";
  EXPECT_EQ(files_.open_count(), 0u);
  // A closed descriptor reads nothing, not even of a file opened after it.
  const int next = files_.open("/data", "KSTVPARK.DAT");
  EXPECT_NE(next, descriptor);
  char byte;
  try {
    files_.read(descriptor, &byte, 1);
    ADD_FAILURE() << "a closed descriptor was read";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), kPathFileAccessError);
  }
  EXPECT_TRUE(files_.close(next));
}

}  // namespace
}  // namespace kpg
