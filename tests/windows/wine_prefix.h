// A Wine prefix of a test's own, its files hard-linked to the tests'
// prefix but the registry, which Wine rewrites (the sound devices it
// found, the desktop's settings): a prefix has one server, and the server
// one desktop, on the display and with the sound its first program had.
// Made beside the tests' prefix, on the same file system; its server is
// stopped and the copy removed at the end.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/window/xvfb_display.h"

namespace kpg::testing {

class WinePrefixCopy {
 public:
  /// Copies `prefix`; `kind` names the copy (with the process and a count).
  WinePrefixCopy(const std::filesystem::path& prefix, const std::string& kind) {
    namespace fs = std::filesystem;
    static int count = 0;
    path_ = prefix.string() + "-" + kind + "-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    std::error_code error;
    fs::remove_all(path_, error);
    fs::copy(prefix, path_, fs::copy_options::recursive | fs::copy_options::create_hard_links |
                                fs::copy_options::copy_symlinks, error);
    if (error) {
      error_ = error.message();
      return;
    }
    for (const char* registry : {"system.reg", "user.reg", "userdef.reg"}) {
      if (!fs::exists(prefix / registry)) continue;
      fs::remove(path_ / registry, error);
      if (!error) fs::copy_file(prefix / registry, path_ / registry, error);
      if (error) {
        error_ = std::string(registry) + ": " + error.message();
        return;
      }
    }
  }
  /// The prefix's own server and what it started, which would linger a
  /// while, stopped; the copy removed.
  ~WinePrefixCopy() {
    if (const auto wineserver = find_program("wineserver")) {
      Child stop({wineserver->string(), "-k"}, {{"WINEPREFIX", path_.string()}}, "/dev/null");
      stop.wait(std::chrono::seconds(10));
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  WinePrefixCopy(const WinePrefixCopy&) = delete;
  WinePrefixCopy& operator=(const WinePrefixCopy&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// Why the copy could not be made; empty when it was.
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path path_;
  std::string error_;
};

}  // namespace kpg::testing
