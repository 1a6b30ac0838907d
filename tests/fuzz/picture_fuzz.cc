// Feeds arbitrary bytes to the picture loader as a picture file. Error 54
// for a short or refused file is expected; a crash, a sanitizer report, a
// file left open, or a frame buffer that differs from what the header and
// the data say is a fault.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/error.h"
#include "tests/fuzz/memory_file.h"
#include "graphics/graphics_screen.h"

namespace {

// The lowest free descriptor, which the loader's open takes.
int next_descriptor(int any_open) {
  const int probe = ::dup(any_open);
  if (probe < 0) std::abort();
  ::close(probe);
  return probe;
}

unsigned le16(const std::uint8_t* bytes) { return bytes[0] | static_cast<unsigned>(bytes[1]) << 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One screen for the whole run, as in the program.
  static const auto screen = std::make_unique<kpg::GraphicsScreen>();
  screen->reset();
  const int file = kpg::fuzzing::memory_file(data, size, "picture_fuzz");
  const int free_before = next_descriptor(file);

  int error = 0;
  try {
    screen->load_picture(".", "/proc/self/fd/" + std::to_string(file));
  } catch (const kpg::ProgramError& raised) {
    error = raised.number();
  }
  if (next_descriptor(file) != free_before) std::abort();  // the loader left its file open
  ::close(file);

  // What the loader should have done.
  std::size_t offset = 0, loaded = 0;
  int expected_error = kpg::kBadFileMode;
  if (size >= 7) {
    const unsigned segment = le16(data + 1);
    offset = le16(data + 3);
    const std::size_t length = le16(data + 5);
    if (segment == 0xA000 && offset + length <= kpg::GraphicsScreen::kFrameBufferSize) {
      loaded = std::min(length, size - 7);
      expected_error = loaded == length ? 0 : kpg::kBadFileMode;
    }
  }
  if (error != expected_error) std::abort();
  // Compared a block at a time: a loop over the 64 KB would be traced
  // compare by compare and cost most of the run.
  static const std::array<std::uint8_t, kpg::GraphicsScreen::kFrameBufferSize> zeros{};
  const std::uint8_t* buffer = screen->frame_buffer().data();
  const std::size_t end = offset + loaded;
  if (std::memcmp(buffer, zeros.data(), offset) != 0 || (loaded > 0 && std::memcmp(buffer + offset, data + 7, loaded) != 0) ||
      std::memcmp(buffer + end, zeros.data(), zeros.size() - end) != 0)
    std::abort();
  return 0;
}
