// Counting pixels of one colour on Xvfb's screen as it changes, cheaply
// enough to ask every millisecond: the screen file that Xvfb keeps (-fbdir,
// an X window dump) is mapped once, and Xvfb draws into that same file, so
// every look sees the screen as it is then, with no copy.
//
// For the start-up figure, whose precision is the time between two looks;
// reading the whole dump anew (tests/window/xvfb_display.h) takes about
// ten milliseconds at 1280 x 1024.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "tests/window/xvfb_display.h"

namespace kpg::bench {

class ScreenWatch {
 public:
  /// Maps the dump `file`; `ready()` is false when it is not a dump of
  /// 32-bit pixels in the byte order and channel masks of this machine's
  /// 24-bit screens.
  explicit ScreenWatch(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size > 100) {
      size_ = static_cast<std::size_t>(status.st_size);
      void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
      if (mapped != MAP_FAILED) bytes_ = static_cast<const unsigned char*>(mapped);
    }
    ::close(fd);
    if (!bytes_) return;
    // Looked at every millisecond, the pixels are read in one layout only:
    // 32-bit little-endian words, red in the third byte.
    const std::optional<testing::XwdLayout> layout = testing::XwdLayout::read(bytes_, size_);
    ready_ = layout && !layout->pixel_big_endian &&
             layout->masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
    if (ready_) layout_ = *layout;
  }
  ~ScreenWatch() {
    if (bytes_) ::munmap(const_cast<unsigned char*>(bytes_), size_);
  }
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  bool ready() const { return ready_; }

  /// Whether at least `enough` pixels show `rgb` (0xRRGGBB) now.
  bool shows(std::uint32_t rgb, int enough) const {
    int seen = 0;
    for (int y = 0; y < layout_.height; ++y) {
      const unsigned char* row =
          bytes_ + layout_.pixels_at + std::size_t{layout_.bytes_per_line} * static_cast<std::size_t>(y);
      for (int x = 0; x < layout_.width; ++x) {
        const unsigned char* p = row + static_cast<std::size_t>(x) * 4;
        const std::uint32_t pixel = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        if (pixel == rgb && ++seen >= enough) return true;
      }
    }
    return false;
  }

 private:
  const unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
  bool ready_ = false;
  testing::XwdLayout layout_;
};

}  // namespace kpg::bench
