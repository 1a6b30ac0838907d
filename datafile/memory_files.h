// Data files held in memory, for a build with no file system of its own
// (the web page, whose data files the page fetches and hands over). Opened
// by path, read in order from a position each open has, like a descriptor
// of the system's; open_file_memory.cc serves open_read_only and read_file
// from one such table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kpg {

class MemoryFiles {
 public:
  /// The descriptors handed out start here, clear of the standard streams
  /// and of any descriptor a system would give.
  static constexpr int kFirstDescriptor = 1 << 20;

  /// Keeps `bytes` as the file at `path` (replacing one there); the folders
  /// of the path exist from then on.
  void put(const std::filesystem::path& path, std::vector<std::uint8_t> bytes);
  /// A descriptor reading `name` in `folder` from its start. Raises 52 for an
  /// empty name, 76 when no file lies in that folder, 53 when the folder
  /// holds others but not this one, 75 for a folder, as the system's
  /// opening does.
  int open(const std::filesystem::path& folder, std::string_view name);
  /// Up to `size` bytes from the descriptor's position into `into`: how
  /// many, 0 at the end. A descriptor not open here raises 75.
  std::size_t read(int descriptor, void* into, std::size_t size);
  /// Forgets the descriptor; false when it is not one of these.
  bool close(int descriptor);
  /// Descriptors open now.
  std::size_t open_count() const { return open_.size(); }

 private:
  struct Open {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // kept while open, even if replaced
    std::size_t position = 0;
  };
  // By the path as given: the program names its files one way only.
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>, std::less<>> files_;
  std::map<std::string, int, std::less<>> folders_;  // how many files each folder holds
  std::map<int, Open> open_;
  int next_descriptor_ = kFirstDescriptor;
};

/// The table the page's data files are handed to (open_file_memory.cc).
MemoryFiles& memory_files();

}  // namespace kpg
