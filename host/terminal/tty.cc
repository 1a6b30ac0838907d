#include "host/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <stdexcept>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KPG_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KPG_SANITIZED 1
#endif
#ifdef KPG_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace kpg {
namespace {

/// Bytes one thread replaces now and then and another may copy out at any
/// moment, without a lock (the copier may have interrupted the writer):
/// every byte is an atomic, and a sequence count, odd while the bytes
/// change, tells the copier whether what it copied is one whole version.
class PublishedBytes {
 public:
  static constexpr std::size_t kCapacity = 1024;

  /// Replaces the bytes (at most kCapacity kept). One writer at a time.
  void publish(std::string_view bytes) {
    const unsigned sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    const std::size_t size = std::min(bytes.size(), kCapacity);
    for (std::size_t i = 0; i < size; ++i) bytes_[i].store(bytes[i], std::memory_order_relaxed);
    size_.store(size, std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
  }

  /// Copies one whole version into `into` (kCapacity bytes) and returns
  /// its size; 0 when none could be had (the writer never let go).
  std::size_t copy(char* into) const {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const unsigned before = sequence_.load(std::memory_order_acquire);
      if (before % 2 == 0) {
        const std::size_t size = std::min(size_.load(std::memory_order_relaxed), kCapacity);
        for (std::size_t i = 0; i < size; ++i) into[i] = bytes_[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) return size;
      }
      sched_yield();
    }
    return 0;
  }

 private:
  std::atomic<unsigned> sequence_{0};
  std::atomic<std::size_t> size_{0};
  std::array<std::atomic<char>, kCapacity> bytes_{};
};

// What the emergency endings need, set while a Tty lives. They run on
// another thread than the one that sets them (the signal watcher's, or
// whichever threw), so the descriptors are atomics; the modes are written
// before the descriptor is published and never while it is.
std::atomic<int> emergency_fd{-1};         ///< the terminal whose modes are put back
std::atomic<int> emergency_output_fd{-1};  ///< the terminal opened anew, non-blocking
termios emergency_modes{};
std::atomic<void (*)()> emergency_leave{nullptr};
std::terminate_handler previous_terminate = nullptr;
PublishedBytes emergency_output;

/// While standard error is held: the user's own (the terminal), and the
/// file that takes its place.
std::atomic<int> held_stderr_fd{-1};
std::atomic<int> held_text_fd{-1};

/// How long the emergency exit may spend writing to the terminal: one that
/// has stopped reading gets nothing, rather than keep the process alive.
constexpr long kEmergencyWriteNanoseconds = 200'000'000;

long long monotonic_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

/// Writes to the non-blocking `fd` until `deadline` (monotonic
/// nanoseconds); what does not fit by then is dropped. False when bytes
/// were dropped.
bool write_until(int fd, const char* bytes, std::size_t size, long long deadline) {
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return false;
    // Full, or another thread is in the middle of a write to the terminal:
    // look again shortly, until the deadline.
    const long long left = deadline - monotonic_nanoseconds();
    if (left <= 0) return false;
    pollfd writable{fd, POLLOUT, 0};
    poll(&writable, 1, static_cast<int>(std::min<long long>(left / 1'000'000 + 1, 10)));
  }
  return true;
}

/// A descriptor of its own on the terminal under `fd`, non-blocking without
/// making the shared one so (which the shell would inherit); -1 when the
/// terminal cannot be opened again.
int open_non_blocking(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
  return ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

/// Copies the last `tail` bytes of `text` to `write` (a function taking a
/// buffer and a size; false to stop). Async-signal-safe.
template <typename Write>
void copy_tail(int text, off_t tail, Write write) {
  struct stat file {};
  if (fstat(text, &file) != 0 || file.st_size <= 0) return;
  off_t at = std::max<off_t>(0, file.st_size - tail);
  char chunk[1024];
  while (at < file.st_size) {
    const ssize_t got = pread(text, chunk, sizeof chunk, at);
    if (got <= 0 || !write(chunk, static_cast<std::size_t>(got))) return;
    at += got;
  }
}

/// Standard error back to the terminal, and what was written meanwhile
/// after it, within `deadline`. Async-signal-safe; once only.
void give_back_standard_error(long long deadline, off_t tail = 4096) {
  const int saved = held_stderr_fd.exchange(-1);
  const int text = held_text_fd.exchange(-1);
  if (saved < 0) return;
  dup2(saved, STDERR_FILENO);
  const int terminal = emergency_output_fd.load();
  if (text >= 0 && terminal >= 0)
    copy_tail(text, tail, [&](const char* bytes, std::size_t size) {
      return write_until(terminal, bytes, size, deadline);
    });
}

void restore_modes() {
  // TCSANOW: draining would wait for a terminal that may have stopped
  // reading, and a drain waits for every writer to finish.
  if (int fd = emergency_fd.load(); fd >= 0) tcsetattr(fd, TCSANOW, &emergency_modes);
}

/// Writes what ends full-screen mode (CAN first: a sequence, a picture
/// say, cut off half-way is abandoned and the rest is read as what it is)
/// for at most kEmergencyWriteNanoseconds and puts the modes found at
/// start back. Only async-signal-safe calls; false when no terminal is
/// held.
bool emergency_restore() {
  if (int fd = emergency_output_fd.load(); fd >= 0) {
    const long long deadline = monotonic_nanoseconds() + kEmergencyWriteNanoseconds;
    char bytes[PublishedBytes::kCapacity];
    if (write_until(fd, "\x18", 1, deadline))
      write_until(fd, bytes, emergency_output.copy(bytes), deadline);
  }
  const bool held = emergency_fd.load() >= 0;
  restore_modes();
  give_back_standard_error(monotonic_nanoseconds() + kEmergencyWriteNanoseconds);
  return held;
}

// --- Fatal signals ----------------------------------------------------------
//
// A fault anywhere in the process (the program, a library, a module's
// constructor, another thread) would leave the terminal raw and in
// full-screen mode with nothing said. The handler puts it back as the
// emergency exit does, tells on standard error what happened, and ends the
// process by the signal's own default action, so that the status (and a
// core file, where the user wants one) is the signal's.

struct FatalSignal {
  int number;
  const char* name;
};
constexpr std::array<FatalSignal, 5> kFatalSignals{{{SIGSEGV, "segmentation fault"},
                                                    {SIGBUS, "bus error"},
                                                    {SIGILL, "illegal instruction"},
                                                    {SIGFPE, "arithmetic fault"},
                                                    {SIGABRT, "aborted"}}};
/// The thread (its kernel id) that reports a crash; 0 before any.
std::atomic<long> crashing_thread{0};
static_assert(std::atomic<long>::is_always_lock_free);
/// The alternate stack for the thread that installs the handlers: a fault
/// from a stack that has run out can still be handled.
alignas(16) char fatal_signal_stack[64 * 1024];

/// Appends `text` to `line` (of `capacity`) at `used`; returns the new used.
std::size_t append(char* line, std::size_t used, std::size_t capacity, const char* text) {
  for (std::size_t i = 0; text[i] != '\0' && used < capacity; ++i) line[used++] = text[i];
  return used;
}

/// Whether `a` and `b` are the same terminal device.
bool same_terminal(int a, int b) {
  struct stat first {}, second {};
  return a >= 0 && b >= 0 && fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISCHR(first.st_mode) &&
         S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

[[noreturn]] void die_by(int signal) {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  sigaction(signal, &by_default, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: the default action of each ends the process
}

extern "C" void on_fatal_signal(int signal, siginfo_t*, void*) {
  const long self = syscall(SYS_gettid);
  long none = 0;
  if (!crashing_thread.compare_exchange_strong(none, self)) {
    // A fault inside this handler ends the process at once; another
    // thread's gives the first a moment to finish its report.
    if (none != self) {
      const timespec moment{1, 0};
      nanosleep(&moment, nullptr);
    }
    die_by(signal);
  }
  const char* name = "fatal signal";
  for (const FatalSignal& fatal : kFatalSignals)
    if (fatal.number == signal) name = fatal.name;
  const bool restored = emergency_restore();
  char line[160];
  std::size_t used = append(line, 0, sizeof line, "parkguide: crashed (");
  used = append(line, used, sizeof line, name);
  used = append(line, used, sizeof line, restored ? "); the terminal has been restored\n" : ")\n");
  // On the terminal the line goes through the non-blocking descriptor;
  // elsewhere (a file, a pipe) only once the descriptor takes it without
  // waiting: a reader that has stopped cannot keep the process alive.
  const int terminal = emergency_output_fd.load();
  if (same_terminal(STDERR_FILENO, terminal)) {
    write_until(terminal, line, used, monotonic_nanoseconds() + kEmergencyWriteNanoseconds);
  } else {
    pollfd writable{STDERR_FILENO, POLLOUT, 0};
    if (poll(&writable, 1, static_cast<int>(kEmergencyWriteNanoseconds / 1'000'000)) == 1 &&
        (writable.revents & POLLOUT)) {
      [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line, used);
    }
  }
  die_by(signal);
}

void install_fatal_signal_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Where a stack is already set (a sanitizer's), it is kept.
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t ours{};
    ours.ss_sp = fatal_signal_stack;
    ours.ss_size = sizeof fatal_signal_stack;
    sigaltstack(&ours, nullptr);
  }
  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (const FatalSignal& fatal : kFatalSignals) sigaction(fatal.number, &action, nullptr);
}

[[noreturn]] void restore_and_terminate() {
  if (auto leave = emergency_leave.load()) leave();
  restore_modes();
  // The report of what was thrown goes to standard error: the terminal's.
  give_back_standard_error(monotonic_nanoseconds() + kEmergencyWriteNanoseconds);
  if (previous_terminate) previous_terminate();
  std::abort();
}

}  // namespace

Tty::Tty(int input, int output) : input_(input), output_(output) {
  if (!isatty(input) || !isatty(output)) throw std::runtime_error("standard input and output must be a terminal");
  if (tcgetattr(input, &found_) != 0) throw std::runtime_error("cannot read the terminal's modes");
  emergency_modes = found_;
  if (int old = emergency_output_fd.exchange(open_non_blocking(output)); old >= 0) close(old);
  emergency_fd = input;
  if (!previous_terminate) previous_terminate = std::set_terminate(restore_and_terminate);
  install_fatal_signal_handlers();
}

Tty::~Tty() {
  restore();
  release_standard_error();
  emergency_fd = -1;
  if (int fd = emergency_output_fd.exchange(-1); fd >= 0) close(fd);
  emergency_output.publish({});
}

void Tty::enter_raw() {
  termios raw = found_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(input_, TCSADRAIN, &raw) != 0) throw std::runtime_error("cannot set the terminal's modes");
}

bool Tty::restore() {
  int result;
  do {
    result = tcsetattr(input_, TCSADRAIN, &found_);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

TerminalSize Tty::size() const {
  winsize size{};
  if (ioctl(output_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return {};
  return {size.ws_row, size.ws_col, size.ws_xpixel, size.ws_ypixel};
}

void Tty::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t written = ::write(output_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

#ifdef KPG_SANITIZED
// A sanitizer writes its report to standard error and ends the process
// without the handlers above: the report is shown where it can be read.
static void show_sanitizer_report() {
  restore_modes();
  give_back_standard_error(monotonic_nanoseconds() + kEmergencyWriteNanoseconds, 64 * 1024);
}
#endif

void Tty::hold_standard_error() {
  if (held_stderr_fd.load() >= 0 || !same_terminal(STDERR_FILENO, output_)) return;
  const int text = memfd_create("parkguide standard error", MFD_CLOEXEC);
  if (text < 0) return;
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0 || dup2(text, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    close(text);
    return;
  }
  held_text_fd = text;
  held_stderr_fd = saved;
#ifdef KPG_SANITIZED
  __sanitizer_set_death_callback(show_sanitizer_report);
#endif
}

void Tty::release_standard_error() {
  std::fflush(stderr);
  const int saved = held_stderr_fd.exchange(-1);
  const int text = held_text_fd.exchange(-1);
  if (saved < 0) return;
  dup2(saved, STDERR_FILENO);
  close(saved);
  if (text < 0) return;
  copy_tail(text, 64 * 1024, [](const char* bytes, std::size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(STDERR_FILENO, bytes, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  });
  close(text);
}

void set_emergency_leave(void (*leave_screen)()) { emergency_leave = leave_screen; }

void set_emergency_output(std::string_view bytes) { emergency_output.publish(bytes); }

void emergency_exit(int status) {
  emergency_restore();
  _exit(status);
}

}  // namespace kpg
