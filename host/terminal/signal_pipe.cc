#include "host/terminal/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace kpg {
namespace {

constexpr std::array<int, 7> kSignals{SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT};

// The handler's only state: where to write. A plain int is all an
// async-signal-safe handler may read.
volatile sig_atomic_t write_end = -1;

extern "C" void on_signal(int signal) {
  int saved_errno = errno;
  auto number = static_cast<unsigned char>(signal);
  if (write_end >= 0) {
    ssize_t written = write(write_end, &number, 1);
    (void)written;  // a full pipe already holds a wake-up
  }
  errno = saved_errno;
}

void install(int signal, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, previous);
}

}  // namespace

SignalPipe::SignalPipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the signal pipe");
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  write_end = write_fd_;
  for (std::size_t i = 0; i < kSignals.size(); ++i) install(kSignals[i], &previous_[i]);
}

SignalPipe::~SignalPipe() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  write_end = -1;
  close(read_fd_);
  close(write_fd_);
}

std::uint64_t SignalPipe::drain() {
  std::uint64_t caught = 0;
  unsigned char numbers[64];
  for (;;) {
    ssize_t count = read(read_fd_, numbers, sizeof numbers);
    if (count <= 0) {
      if (count < 0 && errno == EINTR) continue;
      return caught;
    }
    for (ssize_t i = 0; i < count; ++i)
      if (numbers[i] < 64) caught |= bit(numbers[i]);
  }
}

void SignalPipe::stop_process() {
  struct sigaction ours {};
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  sigaction(SIGTSTP, &by_default, &ours);
  sigset_t tstp, before;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, &before);
  raise(SIGTSTP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace kpg
