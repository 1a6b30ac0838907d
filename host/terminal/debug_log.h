// A log of what the terminal sent and what the host made of it, for a
// user's bug report: the queries and answers, the bytes read, the keys
// decoded, the sizes seen. Written only where the user names a file for
// it; otherwise every call costs a test of one pointer.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace kpg {

/// The environment variable that names the log file.
inline constexpr const char* kDebugLogVariable = "KPG_DEBUG_LOG";

class DebugLog {
 public:
  /// Appends to the file at `path`; null or empty: nothing is written.
  /// A file that cannot be opened leaves the log off.
  explicit DebugLog(const char* path);
  ~DebugLog();
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  bool on() const { return file_ != nullptr; }
  /// One line: the milliseconds since the log opened, then `text`.
  void line(std::string_view text);
  /// One line: `what`, then `bytes` with controls and bytes beyond ASCII
  /// escaped (\e, \r, \xNN), so that the log stays readable text.
  void bytes(std::string_view what, std::string_view bytes);

  /// `bytes` escaped as bytes() writes them.
  static std::string escaped(std::string_view bytes);

 private:
  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point opened_ = std::chrono::steady_clock::now();
};

}  // namespace kpg
