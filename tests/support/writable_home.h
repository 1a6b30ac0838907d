// Whether HOME is a folder this user may write in, for the tests whose
// programs keep settings there: the terminal emulators, and the sound
// server's client, which says on standard error (on the guide's screen,
// in a terminal) that it cannot. A package build's HOME may not exist, or
// be another user's.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kpg::testing {

/// Why HOME is no folder to write in, or empty where it is one.
inline std::string no_writable_home() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return "HOME is not set";
  if (access(home, W_OK | X_OK) != 0) return std::string("HOME (") + home + ") is no folder of ours to write in";
  return {};
}

}  // namespace kpg::testing

// Skips the test, with the reason and what needs the home, where HOME is no
// folder to write in.
#define KPG_SKIP_WITHOUT_WRITABLE_HOME(what)                                      \
  if (const std::string why = ::kpg::testing::no_writable_home(); !why.empty()) \
  GTEST_SKIP() << why << ", where " << what << " keeps its settings"
