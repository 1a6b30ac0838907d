#include "host/terminal/signal_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace kpg {
namespace {

constexpr std::array<int, 7> kSignals{SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT};

// The handler's only state: where to write, the quit signal not yet taken,
// and how many handlers are between reading a descriptor and writing to it.
// A handler may run on any thread (the sound library's among them), so
// these are lock-free atomics, the one kind of shared state a handler may
// touch. Closing sets the ends to -1 and then waits for `in_handlers` to be
// 0: a handler that read a descriptor has written by then, and one that
// comes later reads -1, so no byte goes to a closed descriptor or to a file
// that was opened under its number since.
std::atomic<int> write_end{-1};
std::atomic<int> watch_end{-1};
std::atomic<int> in_handlers{0};
std::atomic<int> unheeded{0};
static_assert(std::atomic<int>::is_always_lock_free);

void write_byte(const std::atomic<int>& end, unsigned char number) {
  if (int fd = end.load(); fd >= 0) {
    ssize_t written = write(fd, &number, 1);
    (void)written;  // a full pipe already holds a wake-up
  }
}

bool is_quit(int signal) { return signal == SIGTERM || signal == SIGHUP || signal == SIGINT || signal == SIGQUIT; }

extern "C" void on_signal(int signal) {
  int saved_errno = errno;
  auto number = static_cast<unsigned char>(signal);
  in_handlers.fetch_add(1);
  if (is_quit(signal)) {
    int none = 0;
    unheeded.compare_exchange_strong(none, signal);
    write_byte(watch_end, number);
  }
  write_byte(write_end, number);
  in_handlers.fetch_sub(1);
  errno = saved_errno;
}

void install(int signal, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(signal, &action, previous) != 0) throw std::runtime_error("cannot handle the signals");
}

}  // namespace

SignalPipe::SignalPipe(void (*unheeded_quit)(int signal), std::chrono::milliseconds grace) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the signal pipe");
  read_fd_.reset(fds[0]);
  write_fd_.reset(fds[1]);
  if (unheeded_quit) {
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the signal pipe");
    watch_read_fd_.reset(fds[0]);
    watch_write_fd_.reset(fds[1]);
    try {
      watcher_ = std::thread([this, unheeded_quit, grace] { watch(unheeded_quit, grace); });
    } catch (const std::system_error& refusal) {
      // The system has no thread to spare: quit signals are then taken at
      // the program's next wait, as every other signal is.
      watcher_failure_ = refusal.what();
      watch_read_fd_.reset();
      watch_write_fd_.reset();
    }
  }
  unheeded = 0;
  write_end = write_fd_.get();
  watch_end = watch_write_fd_.get();
  std::size_t installed = 0;
  try {
    for (; installed < kSignals.size(); ++installed) install(kSignals[installed], &previous_[installed]);
  } catch (...) {
    restore_handlers(installed);
    close_all();
    throw;
  }
}

void SignalPipe::restore_handlers(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  previous_ = {};
}

SignalPipe::~SignalPipe() {
  restore_handlers(kSignals.size());
  close_all();
}

void SignalPipe::close_all() {
  write_end = -1;
  watch_end = -1;
  // A handler that read an end before it was cleared writes to it now.
  while (in_handlers.load() != 0) std::this_thread::yield();
  if (watcher_.joinable()) {
    // Byte 0, no signal's number: the watcher ends.
    const unsigned char stop = 0;
    ssize_t written = write(watch_write_fd_.get(), &stop, 1);
    (void)written;
    watcher_.join();
  }
  for (UniqueFd* end : {&read_fd_, &write_fd_, &watch_read_fd_, &watch_write_fd_}) end->reset();
}

void SignalPipe::watch(void (*unheeded_quit)(int signal), std::chrono::milliseconds grace) {
  // Signals go to the other threads, whose handlers write to the pipes.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> give_up;
  for (;;) {
    int timeout = -1;
    if (give_up) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*give_up - Clock::now());
      timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }
    pollfd woken{watch_read_fd_.get(), POLLIN, 0};
    int ready = poll(&woken, 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready > 0) {
      unsigned char numbers[16];
      ssize_t count = read(watch_read_fd_.get(), numbers, sizeof numbers);
      for (ssize_t i = 0; i < count; ++i)
        if (numbers[i] == 0) return;
      // The program's waits take a quit at once; only a program busy past
      // the grace is ended from here.
      if (!give_up && unheeded.load() != 0) give_up = Clock::now() + grace;
      continue;
    }
    if (give_up && Clock::now() >= *give_up) {
      if (int signal = unheeded.load(); signal != 0) unheeded_quit(signal);
      give_up.reset();
    }
  }
}

void SignalPipe::take_quit() { unheeded = 0; }

std::uint64_t SignalPipe::drain() {
  std::uint64_t caught = 0;
  unsigned char numbers[64];
  for (;;) {
    ssize_t count = read(read_fd_.get(), numbers, sizeof numbers);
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
