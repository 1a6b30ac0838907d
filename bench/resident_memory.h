// Where a process's resident memory goes, read from /proc/PID/smaps: each
// mapping's resident kilobytes, sorted into what holds them.
//
// - libraries: the pages of shared objects (code, read-only data and the
//   data they relocated or wrote), one figure a library; the terminal's own
//   ones (ncursesw, chafa and glib, libsixel) are summed apart, as a window
//   only carries them;
// - the program: its own file's pages;
// - heap: the main malloc arena ([heap]) and the arenas glibc makes for
//   other threads (an anonymous mapping on a 64 MB boundary followed by
//   the inaccessible rest of its reserve);
// - stacks: the main one and the threads' (an anonymous mapping above its
//   guard page);
// - other anonymous memory: malloc's large blocks, which get mappings of
//   their own (pixel buffers, say), and what libraries map; the largest
//   three are named by size;
// - shared memory: System V segments and the like (an X shared-memory
//   image, which the X server shows from);
// - other files: locale archives, fonts and whatever else is mapped.
//
// These are figures for a benchmark to print; the sorting is by shape and
// name, good enough to see where memory goes, not an exact account.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kpg::bench {

struct ResidentMemory {
  long total_kb = 0;
  std::map<std::string, long> libraries_kb;  ///< by short name ("SDL2", "c", "X11")
  long terminal_libraries_kb = 0;            ///< of libraries_kb, the terminal's own
  long program_kb = 0;
  long heap_kb = 0;
  long thread_heaps_kb = 0;
  long stacks_kb = 0;
  std::vector<long> other_anonymous_kb;  ///< one a mapping, largest first
  long shared_kb = 0;
  long other_files_kb = 0;

  long libraries_total_kb() const {
    long sum = 0;
    for (const auto& [name, kb] : libraries_kb) sum += kb;
    return sum;
  }
  long other_anonymous_total_kb() const {
    long sum = 0;
    for (long kb : other_anonymous_kb) sum += kb;
    return sum;
  }
};

namespace resident_detail {

struct Mapping {
  std::uint64_t start = 0, end = 0;
  std::string permissions;
  std::string name;  ///< empty for anonymous memory
  long rss_kb = 0;
};

// "libSDL2-2.0.so.0.2600.5" -> "SDL2"; "libc.so.6" -> "c".
inline std::string library_name(std::string_view path) {
  std::string_view file = path.substr(path.rfind('/') + 1);
  if (file.starts_with("lib")) file.remove_prefix(3);
  file = file.substr(0, file.find(".so"));
  if (const auto dash = file.find('-'); dash != std::string_view::npos && dash > 0) file = file.substr(0, dash);
  return std::string(file);
}

inline bool is_terminal_library(std::string_view name) {
  constexpr std::array<std::string_view, 6> kNames = {"ncursesw", "tinfo", "chafa", "glib", "pcre2", "sixel"};
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

inline std::vector<Mapping> read_mappings(pid_t pid) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::vector<Mapping> mappings;
  for (std::string line; std::getline(smaps, line);) {
    // A mapping's header: "start-end perms offset dev inode [name]".
    const auto dash = line.find('-');
    const auto space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space &&
        line.find_first_not_of("0123456789abcdef") == dash) {
      Mapping mapping;
      mapping.start = std::stoull(line.substr(0, dash), nullptr, 16);
      mapping.end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
      std::istringstream fields(line.substr(space + 1));
      std::string offset, device, inode;
      fields >> mapping.permissions >> offset >> device >> inode;
      std::getline(fields >> std::ws, mapping.name);
      mappings.push_back(std::move(mapping));
    } else if (line.starts_with("Rss:") && !mappings.empty()) {
      mappings.back().rss_kb = std::stol(line.substr(4));
    }
  }
  return mappings;
}

}  // namespace resident_detail

/// The breakdown of process `pid`, or nothing when its smaps cannot be read.
/// `program` is the path of its executable.
inline std::optional<ResidentMemory> read_resident_memory(pid_t pid, const std::string& program) {
  using resident_detail::Mapping;
  const std::vector<Mapping> mappings = resident_detail::read_mappings(pid);
  if (mappings.empty()) return std::nullopt;
  ResidentMemory memory;
  for (std::size_t i = 0; i < mappings.size(); ++i) {
    const Mapping& m = mappings[i];
    memory.total_kb += m.rss_kb;
    if (m.rss_kb == 0) continue;
    const bool anonymous = m.name.empty();
    if (anonymous && m.permissions.starts_with("rw")) {
      // glibc places each heap of a thread's arena on a 64 MB boundary.
      const bool reserve_follows = m.start % (std::uint64_t{64} << 20) == 0 && i + 1 < mappings.size() &&
                                   mappings[i + 1].start == m.end && mappings[i + 1].permissions.starts_with("---") &&
                                   mappings[i + 1].name.empty();
      const bool guard_below = i > 0 && mappings[i - 1].end == m.start &&
                               mappings[i - 1].permissions.starts_with("---") && mappings[i - 1].name.empty();
      if (reserve_follows) memory.thread_heaps_kb += m.rss_kb;
      else if (guard_below) memory.stacks_kb += m.rss_kb;
      else memory.other_anonymous_kb.push_back(m.rss_kb);
    } else if (anonymous) {
      memory.other_anonymous_kb.push_back(m.rss_kb);
    } else if (m.name == "[heap]") {
      memory.heap_kb += m.rss_kb;
    } else if (m.name == "[stack]") {
      memory.stacks_kb += m.rss_kb;
    } else if (m.name == program) {
      memory.program_kb += m.rss_kb;
    } else if (m.name.find(".so") != std::string::npos && m.name.front() == '/') {
      const std::string name = resident_detail::library_name(m.name);
      memory.libraries_kb[name] += m.rss_kb;
      if (resident_detail::is_terminal_library(name)) memory.terminal_libraries_kb += m.rss_kb;
    } else if (m.permissions.find('s') != std::string::npos || m.name.starts_with("/SYSV") ||
               m.name.starts_with("/dev/shm") || m.name.starts_with("/memfd:")) {
      memory.shared_kb += m.rss_kb;
    } else if (m.name.front() == '/') {
      memory.other_files_kb += m.rss_kb;
    } else {
      memory.other_anonymous_kb.push_back(m.rss_kb);  // [vdso], [vvar] and the like
    }
  }
  std::sort(memory.other_anonymous_kb.rbegin(), memory.other_anonymous_kb.rend());
  return memory;
}

/// A few lines for a benchmark's output, each starting with `indent`.
inline std::string describe(const ResidentMemory& memory, const std::string& indent) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  auto put = [&](auto... parts) { ((out << parts), ...); };
  auto mb = [](long kb) { return static_cast<double>(kb) / 1024.0; };
  std::vector<std::pair<long, std::string>> libraries;
  for (const auto& [name, kb] : memory.libraries_kb) libraries.push_back({kb, name});
  std::sort(libraries.rbegin(), libraries.rend());
  put(indent, "libraries ", mb(memory.libraries_total_kb()), " MB in ", libraries.size(), " (");
  for (std::size_t i = 0; i < std::min<std::size_t>(libraries.size(), 6); ++i)
    put(i ? ", " : "", libraries[i].second, " ", mb(libraries[i].first));
  put("; the terminal's own ", mb(memory.terminal_libraries_kb), "), the program ", mb(memory.program_kb), " MB\n");
  put(indent, "heap ", mb(memory.heap_kb), " MB, other threads' heaps ", mb(memory.thread_heaps_kb), " MB, stacks ",
      mb(memory.stacks_kb), " MB\n");
  put(indent, "other anonymous ", mb(memory.other_anonymous_total_kb()), " MB (largest");
  for (std::size_t i = 0; i < std::min<std::size_t>(memory.other_anonymous_kb.size(), 3); ++i)
    put(" ", memory.other_anonymous_kb[i], " kB");
  put("), shared memory ", mb(memory.shared_kb), " MB, other files ", mb(memory.other_files_kb), " MB\n");
  return out.str();
}

}  // namespace kpg::bench
