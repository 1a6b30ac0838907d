// Signals turned into bytes on a pipe, so that one poll() waits for keys
// and signals alike and the handlers do nothing but write(2).
#pragma once

#include <csignal>
#include <array>
#include <cstdint>

namespace kpg {

/// The signals the terminal host handles, as bits (1 << signal number).
class SignalPipe {
 public:
  /// Installs handlers for SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT,
  /// SIGTSTP and SIGCONT, each writing its number to the pipe. One at a
  /// time per process; the destructor puts the previous handlers back.
  SignalPipe();
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  /// The end to poll() for reading.
  int fd() const { return read_fd_; }
  /// Reads what has arrived without blocking: a mask with bit n set for
  /// each signal n caught since the last call.
  std::uint64_t drain();

  /// Stops the process as SIGTSTP does by default, and returns once it is
  /// continued (or at once where the kernel refuses to stop it: an orphaned
  /// process group). The handler is in place again on return.
  void stop_process();

  static constexpr std::uint64_t bit(int signal) { return std::uint64_t{1} << signal; }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::array<struct sigaction, 7> previous_{};
};

}  // namespace kpg
