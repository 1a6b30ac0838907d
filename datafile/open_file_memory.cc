// The data files of the web page, which has no file system: served from
// the memory table the page hands them to (datafile/memory_files.h). The
// program's descriptors are closed through the C library's close(), which
// the link sends here first (-Wl,--wrap=close), so that a closed file's
// place in the table is given back.
#include "base/error.h"
#include "datafile/memory_files.h"
#include "datafile/open_file.h"

namespace kpg {

UniqueFd open_read_only(const std::filesystem::path& folder, std::string_view name) {
  return UniqueFd(memory_files().open(folder, name));
}

std::size_t read_file(int descriptor, void* into, std::size_t size) {
  return memory_files().read(descriptor, into, size);
}

void raise_read_error(int) { raise_error(kPathFileAccessError); }

}  // namespace kpg

extern "C" int __real_close(int descriptor);

extern "C" int __wrap_close(int descriptor) {
  if (kpg::memory_files().close(descriptor)) return 0;
  return __real_close(descriptor);
}
