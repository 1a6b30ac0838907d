#include "datafile/open_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/error.h"

namespace kpg {
namespace {

// Linux has no mandatory sharing modes; these are the refusals that come
// from someone else holding the file (a lock, a running executable).
bool is_lock_refusal(int error_number) {
  return error_number == EAGAIN || error_number == EWOULDBLOCK || error_number == ETXTBSY;
}

// ENOENT does not say which part of the path is missing. The program's
// errors do: a missing folder is "Path not found", a missing file in an
// existing folder is "File not found".
bool parent_folder_missing(const std::filesystem::path& path) {
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return false;
  struct stat info;
  return ::stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

[[noreturn]] void raise_open_error(int error_number, const std::filesystem::path& path) {
  if (error_number == ENOTDIR) raise_error(kPathNotFound);
  if (error_number == ENOENT) raise_error(parent_folder_missing(path) ? kPathNotFound : kFileNotFound);
  // ENXIO: a socket, or a device with nothing behind it; not a data file.
  if (error_number == EACCES || error_number == EPERM || error_number == EISDIR || error_number == ENXIO ||
      error_number == ENODEV)
    raise_error(kPathFileAccessError);
  if (is_lock_refusal(error_number)) raise_error(kPermissionDenied);
  raise_error(kFileNotFound);
}

}  // namespace

UniqueFd open_read_only(const std::filesystem::path& folder, std::string_view name) {
  if (name.empty()) raise_error(kBadFileNameOrNumber);
  // operator/ keeps an absolute name as it is.
  const std::filesystem::path path = folder / std::filesystem::path(name);
  // Non-blocking, so that a FIFO without a writer (or a device) cannot hold
  // the open; without a controlling-terminal side effect for a terminal.
  int opened;
  do {
    opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) raise_open_error(errno, path);
  UniqueFd descriptor(opened);

  // Only a regular file is a data file: a folder, a FIFO or a device would
  // block or never end, and all get the access error a folder gets.
  struct stat info;
  if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0)
    raise_error(kPathFileAccessError);
  return descriptor;
}

std::size_t read_file(int descriptor, void* into, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(descriptor, into, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) raise_read_error(errno);
  }
}

void raise_read_error(int error_number) {
  raise_error(is_lock_refusal(error_number) ? kPermissionDenied : kPathFileAccessError);
}

}  // namespace kpg
