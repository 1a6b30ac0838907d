// Memory that runs out while the guide reads its data or draws: the fatal
// report's error 7 in the line of the screen it happened in, its line kept
// for standard error, never an exception out of the run.
//
// This program replaces the global allocation functions so that a test can
// refuse large allocations, which no other test program should see.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "host/headless/headless_host.h"
#include "tests/support/scenario.h"

namespace {

/// Allocations of at least this many bytes fail.
std::atomic<std::size_t> refused_from{std::numeric_limits<std::size_t>::max()};

void* allocate(std::size_t size) {
  if (size >= refused_from.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace kpg {
namespace {

using testing::Scenario;

/// Refuses allocations of `bytes` or more while it lives.
class MemoryShortFrom {
 public:
  explicit MemoryShortFrom(std::size_t bytes) { refused_from = bytes; }
  ~MemoryShortFrom() { refused_from = std::numeric_limits<std::size_t>::max(); }
};

/// A host whose drawing of the graphics screen runs out of memory, every
/// time or only the first time.
class HostShortOfMemory : public HeadlessHost {
 public:
  explicit HostShortOfMemory(int failures) : failures_(failures) {}
  void present(const DisplayView& view) override {
    if (view.graphics && failures_ != 0) {
      if (failures_ > 0) --failures_;
      throw std::bad_alloc();
    }
    HeadlessHost::present(view);
  }

 private:
  int failures_;  ///< -1: every time
};

const std::string kOneFullPark = "Alder Park\r\n1,3\r\n10,20\r\n";

std::string report_start(int line) {
  return "Out of memory in line " + std::to_string(line) + " of module KSTVPK20 at address ";
}

TEST(OutOfMemory, ReadingANameLongerThanWhatIsLeftIsErrorSevenAtTheRead) {
  // The same read call meeting the end of the file names the place the
  // report must name.
  std::string read_call_address;
  {
    Scenario cut;
    cut.write(kParkFile, kOneFullPark);
    cut.host.type("x");
    const ProgramEnd end = cut.run();
    const std::string start = "Input past end of file in line 56 of module KSTVPK20 at address ";
    ASSERT_TRUE(end.message.starts_with(start)) << end.message;
    read_call_address = end.message.substr(start.size());
  }
  Scenario run;
  run.write(kParkFile, kOneFullPark + std::string(3'000'000, 'n') + "\r\n1,3\r\n10,20\r\n{{END}}\r\n");
  run.host.type("x");
  run.host.type("x");  // answers the report
  ProgramEnd end;
  {
    const MemoryShortFrom short_of_memory(1'000'000);
    end = run.run();
  }
  EXPECT_EQ(1, end.status);
  EXPECT_EQ(report_start(56) + read_call_address, end.message);
  bool shown = false;
  for (const HeadlessHost::Frame& frame : run.host.frames())
    for (int row = 1; row <= frame.rows; ++row) shown = shown || frame.row_text(row) == end.message;
  EXPECT_TRUE(shown) << "the report was not shown";
  EXPECT_EQ(0u, run.host.keys_left()) << "the report did not wait for its key";
}

TEST(OutOfMemory, DrawingTheMapIsErrorSevenInTheKeyLoopsLine) {
  struct Case {
    const char* name;
    int failures;
    std::size_t keys_left;  ///< the report's key taken only where it could be shown
  };
  const Case cases[] = {
      {"the memory comes back for the report", 1, 0},
      {"not even the report can be shown", -1, 1},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder;
    {
      Scenario data;  // only for its files
      data.write_parks({{"Alder Park", 1, 3, 10, 20}});
      data.copy_bundled_map();
      for (std::string_view name : {kParkFile, kPaletteFile, kPictureFile})
        std::filesystem::copy_file(data.folder() / name, folder.path() / name);
    }
    HostShortOfMemory host(c.failures);
    host.type("x<ret>m");
    host.type("x");  // answers the report
    Console console(host, folder.path());
    const ProgramEnd end = run_program(console);
    EXPECT_EQ(1, end.status) << c.name;
    EXPECT_TRUE(end.message.starts_with(report_start(1))) << c.name << ": " << end.message;
    EXPECT_EQ(c.keys_left, host.keys_left()) << c.name;
  }
}

}  // namespace
}  // namespace kpg
