// The data files on Windows: opened by their UTF-16 names (so a folder
// with any name in it can be given), read through the file's handle, with
// Windows' failures mapped onto the program's file errors as the POSIX
// version maps errno.
#include <windows.h>
#include <io.h>
#include <fcntl.h>

#include <cerrno>
#include <climits>

#include "base/error.h"
#include "datafile/open_file.h"

namespace kpg {
namespace {

bool is_lock_refusal(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

[[noreturn]] void raise_open_error(DWORD error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY: raise_error(kPathNotFound);
    case ERROR_ACCESS_DENIED: raise_error(kPathFileAccessError);
    default: break;
  }
  if (is_lock_refusal(error)) raise_error(kPermissionDenied);
  raise_error(kFileNotFound);
}

HANDLE handle_of(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

}  // namespace

UniqueFd open_read_only(const std::filesystem::path& folder, std::string_view name) {
  if (name.empty()) raise_error(kBadFileNameOrNumber);
  // The program's names are its own ASCII ones; the folder is UTF-16
  // already, as the command line gave it.
  const std::filesystem::path path = folder / std::filesystem::path(name);
  // Others may read and even replace the file while it is read, as on
  // Linux; a folder opens only with backup semantics, so it fails as one.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder under the data file's name is refused as access denied;
    // a missing folder on the way is the path's error.
    if (error == ERROR_FILE_NOT_FOUND) {
      const DWORD attributes = GetFileAttributesW(path.parent_path().c_str());
      if (!path.parent_path().empty() &&
          (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)))
        raise_error(kPathNotFound);
    }
    raise_open_error(error);
  }
  // Only a file on a disk is a data file: a pipe, a console or a device
  // would block or never end.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    raise_error(kPathFileAccessError);
  }
  // A descriptor of the C run-time over the handle, which closing it
  // closes (UniqueFd's close).
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(file);
    raise_error(kFileNotFound);
  }
  return UniqueFd(descriptor);
}

std::size_t read_file(int descriptor, void* into, std::size_t size) {
  DWORD got = 0;
  const DWORD wanted = size > UINT_MAX ? UINT_MAX : static_cast<DWORD>(size);
  if (!ReadFile(handle_of(descriptor), into, wanted, &got, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    raise_error(is_lock_refusal(error) ? kPermissionDenied : kPathFileAccessError);
  }
  return got;
}

void raise_read_error(int error_number) {
  raise_error(error_number == EACCES || error_number == EAGAIN ? kPermissionDenied : kPathFileAccessError);
}

}  // namespace kpg
