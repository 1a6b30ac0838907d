// The signal pipe: signals as bits, a watcher that may be refused its
// thread, and handlers on other threads while pipes come and go.
#include "host/terminal/signal_pipe.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "tests/support/refused_threads.h"

namespace kpg {
namespace {

TEST(SignalPipe, EachSignalCaughtIsOneBitAndTheMaskEmptiesOnReading) {
  SignalPipe pipe;
  for (int signal : {SIGWINCH, SIGCONT, SIGWINCH}) raise(signal);
  EXPECT_EQ(SignalPipe::bit(SIGWINCH) | SignalPipe::bit(SIGCONT), pipe.drain());
  EXPECT_EQ(0u, pipe.drain());
}

TEST(SignalPipe, WithoutAThreadForTheWatcherTheSignalsStillArrive) {
  std::optional<SignalPipe> pipe;
  {
    testing::RefusedThreads refused;
    pipe.emplace([](int) { std::_Exit(99); }, std::chrono::milliseconds(1));
  }
  EXPECT_NE("", pipe->watcher_failure());
  raise(SIGTERM);
  EXPECT_EQ(SignalPipe::bit(SIGTERM), pipe->drain());
  pipe->take_quit();

  SignalPipe watched([](int) { std::_Exit(99); });
  EXPECT_EQ("", watched.watcher_failure());
}

// Handlers run on another thread, as on the sound library's, while pipes
// are made and closed over and over and each closed one's numbers are
// taken at once by a new pipe: not a byte may reach the new pipe.
TEST(SignalPipe, NoHandlerWritesToADescriptorAfterTheClosing) {
  std::atomic<bool> done{false};
  std::atomic<bool> ready{false};
  std::thread handlers([&] {
    // The only thread that takes SIGWINCH: the others block it.
    ready = true;
    while (!done) {
      timespec moment{0, 1'000'000};
      nanosleep(&moment, nullptr);  // a signal ends it early, its handler run here
    }
  });
  while (!ready) std::this_thread::yield();
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  pthread_sigmask(SIG_BLOCK, &winch, nullptr);
  std::thread sender([&] {
    pthread_sigmask(SIG_BLOCK, &winch, nullptr);
    while (!done) pthread_kill(handlers.native_handle(), SIGWINCH);
  });

  int stray = 0;
  for (int round = 0; round < 2000; ++round) {
    { SignalPipe pipe; }
    int fds[2];
    ASSERT_EQ(0, pipe2(fds, O_NONBLOCK | O_CLOEXEC));
    char byte;
    if (read(fds[0], &byte, 1) == 1) ++stray;
    close(fds[0]);
    close(fds[1]);
  }
  done = true;
  sender.join();
  handlers.join();
  pthread_sigmask(SIG_UNBLOCK, &winch, nullptr);
  EXPECT_EQ(0, stray);
}

}  // namespace
}  // namespace kpg
