// What a tone leaves behind while the guide waits, on a pseudo-terminal of
// 80 x 43 with SDL's dummy audio driver (it opens a device and runs an
// audio thread like a real driver, and throws the samples away):
//
//   tone_idle_bench [PARKGUIDE [DATA]]
//
// - the CPU time (all threads, also those that end during the wait) the
//   guide uses while it waits 10 s on the title, where no tone has sounded
//   yet;
// - the same after a Down key in the park list has sounded its tone,
//   measured from 200 ms after the key's frame, and the number of threads
//   of the guide at the start and at the end of that wait;
// - the time from a Down key to the last byte of its frame when the key
//   follows the one before within 0.3 s, and when it follows after 3 s of
//   waiting (medians of 5 keys each).
//
// The guide runs with TERM=xterm-256color, LANG=C.UTF-8 and
// SDL_AUDIODRIVER=dummy. PARKGUIDE and DATA default to the build's program
// and the source tree's data folder.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/master_reader.h"

namespace {

using kpg::bench::Clock;
using kpg::bench::MasterReader;
using kpg::bench::to_ms;
using std::chrono::milliseconds;

/// CPU time of each thread of a process so far, in nanoseconds, from the
/// scheduler's statistics, by thread id.
std::map<std::string, long long> thread_cpu(pid_t pid) {
  std::map<std::string, long long> threads;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream stat(task.path() / "schedstat");
    long long on_cpu = 0;
    if (stat >> on_cpu) threads[task.path().filename().string()] = on_cpu;
  }
  return threads;
}

int thread_count(pid_t pid) { return static_cast<int>(thread_cpu(pid).size()); }

/// CPU used by `pid` over the next `seconds`, in milliseconds, with every
/// thread counted: the threads are read every 5 ms, so one that ends in the
/// meantime (the audio thread when the device closes) keeps what it had
/// used, and loses at most its last 5 ms.
std::optional<double> cpu_over(pid_t pid, int seconds) {
  const std::map<std::string, long long> before = thread_cpu(pid);
  if (before.empty()) return std::nullopt;
  std::map<std::string, long long> last = before;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    std::this_thread::sleep_for(milliseconds(5));
    for (const auto& [thread, on_cpu] : thread_cpu(pid)) last[thread] = on_cpu;
  }
  long long used = 0;
  for (const auto& [thread, on_cpu] : last) {
    auto start = before.find(thread);
    used += on_cpu - (start == before.end() ? 0 : start->second);
  }
  return static_cast<double>(used) / 1e6;
}

void print_cpu(const char* what, std::optional<double> ms) {
  if (ms) std::printf("%-44s %8.3f ms\n", what, *ms);
  else std::printf("%-44s not readable from /proc\n", what);
}

/// Sends one Down key and returns the time to the last byte of its frame.
std::optional<double> down_key(int master, MasterReader& reader) {
  auto sent = Clock::now();
  if (write(master, "\x1b[B", 3) != 3) return std::nullopt;
  if (reader.read_until_quiet(milliseconds(150)).empty()) return std::nullopt;
  return to_ms(reader.last_byte() - sent);
}

void print_median(const char* what, std::vector<double> times) {
  if (times.empty()) {
    std::printf("%-44s no frame came\n", what);
    return;
  }
  std::sort(times.begin(), times.end());
  std::printf("%-44s %8.3f ms median (min %.3f, max %.3f)\n", what, times[times.size() / 2], times.front(),
              times.back());
}

}  // namespace

int main(int argc, char** argv) {
  std::string guide = argc > 1 ? argv[1] : KPG_BINARY_DIR "/parkguide";
  std::string data = argc > 2 ? argv[2] : KPG_SOURCE_DIR "/data";
  std::printf("terminal host on a pseudo-terminal of 80 x 43, SDL_AUDIODRIVER=dummy\n");

  int master = -1;
  const pid_t child = kpg::bench::spawn_on_pty({guide, data}, "SDL_AUDIODRIVER=dummy", master);
  if (child < 0) return 1;
  MasterReader reader(master);
  auto finish = [&](int status) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    close(master);
    return status;
  };
  if (!reader.read_until_seen("Kestovarrien Provincial Parks Guide")) {
    std::printf("the title never appeared\n");
    return finish(1);
  }
  reader.read_until_quiet(milliseconds(200));
  print_cpu("CPU while waiting 10 s on the title:", cpu_over(child, 10));

  if (write(master, "x", 1) != 1 || !reader.read_until_seen("\u25BA")) {
    std::printf("the list never appeared\n");
    return finish(1);
  }
  reader.read_until_quiet(milliseconds(500), milliseconds(30000));

  if (!down_key(master, reader)) {
    std::printf("the Down key brought no frame\n");
    return finish(1);
  }
  std::this_thread::sleep_for(milliseconds(200));
  int threads_before = thread_count(child);
  print_cpu("CPU while waiting 10 s after a tone:", cpu_over(child, 10));
  std::printf("%-44s %8d at the start, %d at the end\n", "threads of the guide in that wait:", threads_before,
              thread_count(child));

  std::vector<double> soon, late;
  for (int key = 0; key < 5; ++key) {
    std::this_thread::sleep_for(milliseconds(300));
    if (auto time = down_key(master, reader)) soon.push_back(*time);
  }
  for (int key = 0; key < 5; ++key) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    if (auto time = down_key(master, reader)) late.push_back(*time);
  }
  print_median("Down key to its frame, 0.3 s after the last:", soon);
  print_median("Down key to its frame, 3 s after the last:", late);
  return finish(0);
}
