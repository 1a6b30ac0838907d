// The guide's resident memory over a long run of keys in the park list,
// each sounding its tone:
//
//   key_memory_bench [PARKGUIDE [DATA [KEYS [PACE_MS]]]]
//
// The guide runs on a pseudo-terminal of 80 x 43 (TERM=xterm-256color,
// LANG=C.UTF-8, the sound driver as the environment chooses it: on a
// machine without sound every tone tries the device again). KEYS (default
// 20,000) Down and Up keys, one every PACE_MS milliseconds (default 5),
// are typed in the list; the resident set (VmRSS) is printed after the
// first 1,000 keys and every 5,000 after, and last the growth from the
// first figure to the end.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "bench/master_reader.h"

namespace {

using kpg::bench::Clock;
using kpg::bench::MasterReader;
using std::chrono::milliseconds;

/// VmRSS of a process in kilobytes.
std::optional<long> resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string guide = argc > 1 ? argv[1] : KPG_BINARY_DIR "/parkguide";
  const std::string data = argc > 2 ? argv[2] : KPG_SOURCE_DIR "/data";
  const long keys = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 20'000;
  const long pace_ms = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 5;
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  std::printf("resident memory over %ld keys in the list, one every %ld ms (sound driver: %s)\n", keys, pace_ms,
              driver && *driver ? driver : "SDL's choice");

  int master = -1;
  const pid_t child = kpg::bench::spawn_on_pty({guide, "--terminal", data}, nullptr, master);
  if (child < 0) return 1;
  MasterReader reader(master);
  bool ready = reader.read_until_seen("Kestovarrien Provincial Parks Guide");
  if (ready && write(master, "x", 1) == 1) ready = reader.read_until_seen("\u25BA", milliseconds(30000));
  if (!ready) {
    std::printf("the list never appeared\n");
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return 1;
  }
  reader.read_until_quiet(milliseconds(300));

  // The guide's output is read all the time, so that it never waits on the
  // terminal.
  std::atomic<bool> done{false};
  std::thread drain([&] {
    char buffer[8192];
    while (!done) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
    }
  });
  std::optional<long> first;
  std::optional<long> last;
  auto next = Clock::now();
  for (long key = 1; key <= keys; ++key) {
    const char* sequence = key % 2 ? "\x1b[B" : "\x1b[A";
    if (write(master, sequence, 3) != 3) break;
    next += milliseconds(pace_ms);
    std::this_thread::sleep_until(next);
    if (key == 1'000 || key % 5'000 == 0 || key == keys) {
      last = resident_kb(child);
      if (!last) break;
      if (!first) first = last;
      std::printf("after %6ld keys: %7ld KB resident\n", key, *last);
      std::fflush(stdout);
    }
  }
  if (first && last) std::printf("growth after the first 1,000 keys: %+ld KB\n", *last - *first);

  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  done = true;
  drain.join();
  close(master);
  return first && last ? 0 : 1;
}
