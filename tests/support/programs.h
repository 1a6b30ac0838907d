// The programs the build made, for tests that run them, and the quoting
// of a shell word for tests that run them through a shell.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kpg::testing {

/// The build folder: KPG_BINARY_DIR from the environment (ctest sets it),
/// else the one the tests were built in.
inline std::filesystem::path binary_dir() {
  if (const char* from_environment = std::getenv("KPG_BINARY_DIR"); from_environment && *from_environment)
    return from_environment;
  return KPG_BINARY_DIR;
}

/// A shell word in single quotes.
inline std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace kpg::testing
