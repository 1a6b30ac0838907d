// Signals turned into bytes on a pipe, so that one poll() waits for keys
// and signals alike and the handlers do nothing but write(2).
//
// A quit signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) must end the run even
// while the program is busy and does not wait: a watcher thread, woken by
// the handler through a second pipe, gives the program a short grace to
// take it at a wait and otherwise ends the process itself.
#pragma once

#include <csignal>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "base/unique_fd.h"

namespace kpg {

/// The signals the terminal host handles, as bits (1 << signal number).
class SignalPipe {
 public:
  /// Installs handlers for SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT,
  /// SIGTSTP and SIGCONT, each writing its number to the pipe. One at a
  /// time per process; the destructor puts the previous handlers back.
  /// `unheeded_quit` is called on the watcher thread with the signal's
  /// number when a quit signal was not taken by take_quit() within `grace`;
  /// it must end the process. Null: no watcher. Where the system refuses
  /// the watcher its thread, there is none (watcher_failure() says why).
  /// Throws std::runtime_error when the pipes or a handler cannot be set up.
  explicit SignalPipe(void (*unheeded_quit)(int signal) = nullptr,
                      std::chrono::milliseconds grace = std::chrono::milliseconds(50));
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  /// The end to poll() for reading.
  int fd() const { return read_fd_.get(); }
  /// Reads what has arrived without blocking: a mask with bit n set for
  /// each signal n caught since the last call.
  std::uint64_t drain();
  /// The run ends now because of a quit signal: the watcher stands down.
  void take_quit();
  /// Why a watcher that was asked for could not start; empty when it runs
  /// (or none was asked for).
  const std::string& watcher_failure() const { return watcher_failure_; }

  /// Stops the process as SIGTSTP does by default, and returns once it is
  /// continued (or at once where the kernel refuses to stop it: an orphaned
  /// process group). The handler is in place again on return.
  void stop_process();

  static constexpr std::uint64_t bit(int signal) { return std::uint64_t{1} << signal; }

 private:
  void watch(void (*unheeded_quit)(int signal), std::chrono::milliseconds grace);
  void restore_handlers(std::size_t count);
  void close_all();

  // Closed by close_all once no handler can write to them any more (and by
  // their owners where the constructor throws before a handler is in place).
  UniqueFd read_fd_;
  UniqueFd write_fd_;
  UniqueFd watch_read_fd_;
  UniqueFd watch_write_fd_;
  std::thread watcher_;
  std::string watcher_failure_;
  std::array<struct sigaction, 7> previous_{};
};

}  // namespace kpg
