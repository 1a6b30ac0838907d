// Whether this machine gives pseudo-terminals, for the tests that run the
// guide on one (directly, in tmux or in a terminal emulator): a package
// build's chroot may have no /dev/pts.
#pragma once

#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kpg::testing {

/// Why no pseudo-terminal opens here, or empty where one does.
inline std::string no_pseudo_terminal() {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
    return std::string("no pseudo-terminal can be opened (is /dev/pts mounted?): ") + std::strerror(errno);
  close(slave);
  close(master);
  return {};
}

}  // namespace kpg::testing

// Skips the test, with the reason, where no pseudo-terminal opens.
#define KPG_SKIP_WITHOUT_PSEUDO_TERMINALS()                                      \
  if (const std::string why = ::kpg::testing::no_pseudo_terminal(); !why.empty()) \
  GTEST_SKIP() << why
