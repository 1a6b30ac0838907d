// Opening a data file read-only and reading it, with the system's
// failures mapped onto the program's file errors. Shared by the
// field reader and the picture loader; what the system does is in
// open_file.cc (POSIX) and open_file_windows.cc, and open_file_memory.cc
// serves the web page's files from memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "base/unique_fd.h"

namespace kpg {

/// Opens `name` (relative to `folder`) for reading only and returns the file
/// descriptor, for the caller to own. Raises 52 for an empty name, 76 when a folder of the path is
/// missing or is not a folder, 75 when access is refused (no read permission)
/// or the name is not a regular file (a folder, a FIFO, a device, a socket;
/// found without blocking on it), 70 for a lock or sharing refusal, 53 for any
/// other failure (the file does not exist, too many open files).
UniqueFd open_read_only(const std::filesystem::path& folder, std::string_view name);

/// Reads up to `size` bytes of the file into `into`: how many it read, 0 at
/// the end of the file. A failed read raises 70 (a lock or sharing
/// refusal) or 75; an interrupted one is tried again.
std::size_t read_file(int descriptor, void* into, std::size_t size);

/// Maps an errno of a failed read onto 70 or 75 and raises it (POSIX).
[[noreturn]] void raise_read_error(int error_number);

}  // namespace kpg
