// An in-memory file holding a fuzz input: the code under test reads it
// through the same calls as a file on disk, without touching the disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace kpg::fuzzing {

/// A descriptor of a new in-memory file holding the bytes, positioned at
/// its start. Aborts when the system refuses (not a finding of the fuzzer).
inline int memory_file(const std::uint8_t* data, std::size_t size, const char* name) {
  const int descriptor = ::memfd_create(name, MFD_CLOEXEC);
  if (descriptor < 0) std::abort();
  std::size_t written = 0;
  while (written < size) {
    const ssize_t count = ::write(descriptor, data + written, size - written);
    if (count <= 0) std::abort();
    written += static_cast<std::size_t>(count);
  }
  if (::lseek(descriptor, 0, SEEK_SET) != 0) std::abort();
  return descriptor;
}

}  // namespace kpg::fuzzing
