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
    if (bytes_) ready_ = read_header();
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
    for (std::uint32_t y = 0; y < height_; ++y) {
      const unsigned char* row = bytes_ + pixels_at_ + std::size_t{bytes_per_line_} * y;
      for (std::uint32_t x = 0; x < width_; ++x) {
        const unsigned char* p = row + std::size_t{x} * 4;
        const std::uint32_t pixel = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        if (pixel == rgb && ++seen >= enough) return true;
      }
    }
    return false;
  }

 private:
  // The header's 32-bit fields are big-endian when its version field (the
  // second) reads 7 that way.
  std::uint32_t field(int index) const {
    const unsigned char* p = bytes_ + index * 4;
    const std::uint32_t big = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    const std::uint32_t little = std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    return big_endian_ ? big : little;
  }
  bool read_header() {
    big_endian_ = true;
    if (field(1) != 7) big_endian_ = false;
    if (field(1) != 7) return false;
    // A ZPixmap of 32-bit little-endian pixels, red in the third byte.
    if (field(2) != 2 || field(11) != 32 || field(7) != 0) return false;
    if (field(14) != 0xFF0000 || field(15) != 0xFF00 || field(16) != 0xFF) return false;
    width_ = field(4);
    height_ = field(5);
    bytes_per_line_ = field(12);
    pixels_at_ = std::size_t{field(0)} + std::size_t{field(19)} * 12;
    return pixels_at_ + std::size_t{bytes_per_line_} * height_ <= size_ && bytes_per_line_ >= width_ * 4;
  }

  const unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
  bool ready_ = false;
  bool big_endian_ = true;
  std::uint32_t width_ = 0, height_ = 0, bytes_per_line_ = 0;
  std::size_t pixels_at_ = 0;
};

}  // namespace kpg::bench
