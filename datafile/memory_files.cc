/*
 * Serves byte blocks by path through numbered descriptors, each with its own read position. put
 * stores a block and counts it in the folders above it; open turns a path into a descriptor or
 * uses those counts to choose the error; read and close work from the descriptor alone.
 */
#include "datafile/memory_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/error.h"

namespace kpg {

void MemoryFiles::put(const std::filesystem::path& path, std::vector<std::uint8_t> bytes) {
  const std::filesystem::path& file = path;
  auto kept = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  auto [at, added] = files_.try_emplace(file.string(), kept);
  // A replaced file is already counted in its folders, so only a new one reaches the loop.
  if (!added) {
    at->second = std::move(kept);
    return;
  }
  for (std::filesystem::path folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    ++folders_[folder.string()];
    // The parent of a root is the root itself, so the loop would not end without this.
    if (folder == folder.root_path()) break;
  }
}

int MemoryFiles::open(const std::filesystem::path& folder, std::string_view name) {
  if (name.empty()) raise_error(kBadFileNameOrNumber);
  // operator/ keeps an absolute name as it is.
  const std::filesystem::path path = folder / std::filesystem::path(name);
  const auto found = files_.find(path.string());
  if (found == files_.end()) {
    if (folders_.contains(path.string())) raise_error(kPathFileAccessError);  // a folder is no data file
    raise_error(folders_.contains(path.parent_path().string()) ? kFileNotFound : kPathNotFound);
  }
  // A name never goes back to a closed one's number, so a stale number
  // reads nothing of another file.
  const int descriptor = next_descriptor_++;
  open_.emplace(descriptor, Open{found->second, 0});
  return descriptor;
}

std::size_t MemoryFiles::read(int descriptor, void* into, std::size_t size) {
  const auto found = open_.find(descriptor);
  if (found == open_.end()) raise_error(kPathFileAccessError);
  Open& file = found->second;
  // position never passes the size, so the subtraction cannot wrap; 700 bytes read by 512 give
  // 512, 188, then 0.
  const std::size_t count = std::min(size, file.bytes->size() - file.position);
  if (count > 0) std::memcpy(into, file.bytes->data() + file.position, count);
  file.position += count;
  return count;
}

bool MemoryFiles::close(int descriptor) { return open_.erase(descriptor) > 0; }

MemoryFiles& memory_files() {
  static MemoryFiles files;
  return files;
}

}  // namespace kpg
