#include "host/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <stdexcept>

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

void restore_modes() {
  // TCSANOW: draining would wait for a terminal that may have stopped
  // reading, and a drain waits for every writer to finish.
  if (int fd = emergency_fd.load(); fd >= 0) tcsetattr(fd, TCSANOW, &emergency_modes);
}

[[noreturn]] void restore_and_terminate() {
  if (auto leave = emergency_leave.load()) leave();
  restore_modes();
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
}

Tty::~Tty() {
  restore();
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

void set_emergency_leave(void (*leave_screen)()) { emergency_leave = leave_screen; }

void set_emergency_output(std::string_view bytes) { emergency_output.publish(bytes); }

void emergency_exit(int status) {
  if (int fd = emergency_output_fd.load(); fd >= 0) {
    const long long deadline = monotonic_nanoseconds() + kEmergencyWriteNanoseconds;
    // CAN first: a sequence (a picture, say) cut off half-way is abandoned
    // and the rest is read as what it is.
    char bytes[PublishedBytes::kCapacity];
    if (write_until(fd, "\x18", 1, deadline))
      write_until(fd, bytes, emergency_output.copy(bytes), deadline);
  }
  restore_modes();
  _exit(status);
}

}  // namespace kpg
