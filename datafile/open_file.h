// Opening a data file read-only, with the host's failures mapped onto the
// program's file errors. Shared by the field reader and the picture loader.
#pragma once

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

/// Maps an errno of a failed read onto 70 or 75 and raises it.
[[noreturn]] void raise_read_error(int error_number);

}  // namespace kpg
