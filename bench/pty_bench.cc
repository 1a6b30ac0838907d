// Figures of the terminal host on a pseudo-terminal of 80 x 43:
//
//   pty_bench [--yardstick] [PARKGUIDE [DATA]]
//
// - the time from the start of the guide to its first frame (the title's
//   text seen on the terminal);
// - the bytes the host writes for a change of one cell, measured in this
//   process with a TerminalHost on a pseudo-terminal of its own presenting
//   two views that differ in that cell;
// - the CPU time (user and system, all threads) the guide uses while it
//   waits 10 s for a key;
// - the bytes written for one Down key in the park list, and the time from
//   the key's arrival to the last byte of the frame (median of 50 keys);
// - the time from the start to the title's last byte on a terminal that
//   answers the start-up queries, one that answers only the device
//   attributes, and one that answers nothing (median of five starts);
// - for terminals played with scripted answers to the start-up queries
//   (symbols, sixel, kitty, iTerm2): the time from M to the map's last
//   byte, the bytes sent and the images among them;
// - the yardstick, on the same pseudo-terminal in interleaved runs, in two
//   columns: the guide against `whiptail --menu` showing the same 84 names
//   (the time from the start to the first frame's last byte on an
//   answering and on a silent terminal, proportional and resident memory,
//   the guide's in its list, the shared libraries mapped, and the p50 and
//   p99 of Down's time to its frame's last byte over 500 keys), and the
//   CPU of `parkguide --version` against `dialog --version`, with the
//   ratios.
//
// The guide runs with TERM=xterm-256color and LANG=C.UTF-8. PARKGUIDE and
// DATA default to the build's program and the source tree's data folder;
// `--yardstick` first runs the yardstick alone.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/host.h"
#include "datafile/field_reader.h"
#include "host/terminal/terminal_host.h"

#include "bench/master_reader.h"

namespace {

using kpg::bench::Clock;
using kpg::bench::MasterReader;
using kpg::bench::to_ms;
using std::chrono::milliseconds;

/// CPU time of every thread of a process in nanoseconds, from the kernel's
/// scheduler statistics (finer than the clock ticks of /proc/PID/stat).
std::optional<long long> cpu_nanoseconds(pid_t pid) {
  std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  long long total = 0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "schedstat");
    long long on_cpu = 0;
    if (stat >> on_cpu) {
      total += on_cpu;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return total;
}

/// User and system time of a process from /proc/PID/stat, in milliseconds.
std::optional<double> user_system_ms(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stoll(field);
    if (index == 15) {
      stime = std::stoll(field);
      return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
  }
  return std::nullopt;
}

/// Starts `command` on a new pseudo-terminal of 80 x 43 cells of 8 x 16
/// pixels, with `extra_variable` (NAME=VALUE) when given.
pid_t spawn_on_pty(const std::vector<std::string>& command, const char* extra_variable, int& master) {
  return kpg::bench::spawn_on_pty(command, extra_variable, master,
                                  {.ws_row = 43, .ws_col = 80, .ws_xpixel = 640, .ws_ypixel = 688});
}

pid_t spawn_guide(const std::string& guide, const std::string& data, const char* extra_variable, int& master) {
  return spawn_on_pty({guide, data}, extra_variable, master);
}

void run_guide(const std::string& guide, const std::string& data) {
  int master = -1;
  auto started = Clock::now();
  pid_t child = spawn_guide(guide, data, nullptr, master);
  if (child < 0) return;
  MasterReader reader(master);
  if (!reader.read_until_seen("Kestovarrien Provincial Parks Guide")) {
    std::printf("the title never appeared\n");
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return;
  }
  std::printf("start to first frame (title seen):        %8.1f ms\n", to_ms(reader.last_byte() - started));
  reader.read_until_quiet(milliseconds(200));

  auto cpu_before = cpu_nanoseconds(child);
  auto ticks_before = user_system_ms(child);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  auto cpu_after = cpu_nanoseconds(child);
  auto ticks_after = user_system_ms(child);
  if (cpu_before && cpu_after && ticks_before && ticks_after)
    std::printf("CPU while waiting 10 s for a key:         %8.3f ms (user+sys from /proc/PID/stat: %.0f ms)\n",
                static_cast<double>(*cpu_after - *cpu_before) / 1e6, *ticks_after - *ticks_before);
  else
    std::printf("CPU while waiting: not readable from /proc\n");

  // Into the list: a key on the title, then the loading screens.
  if (write(master, "x", 1) != 1) return;
  if (!reader.read_until_seen("\u25BA")) {
    std::printf("the list never appeared\n");
  } else {
    reader.read_until_quiet(milliseconds(500), milliseconds(30000));
    std::vector<double> latencies;
    std::vector<std::size_t> sizes;
    for (int key = 0; key < 50; ++key) {
      auto sent = Clock::now();
      if (write(master, "\x1b[B", 3) != 3) break;
      std::string frame = reader.read_until_quiet(milliseconds(150));
      if (frame.empty()) continue;
      sizes.push_back(frame.size());
      latencies.push_back(to_ms(reader.last_byte() - sent));
    }
    if (!latencies.empty()) {
      std::sort(latencies.begin(), latencies.end());
      std::vector<std::size_t> sorted = sizes;
      std::sort(sorted.begin(), sorted.end());
      std::printf("bytes for one Down key in the list:       %8zu (min %zu, max %zu over %zu keys)\n",
                  sorted[sorted.size() / 2], sorted.front(), sorted.back(), sorted.size());
      std::printf("key arrival to the frame's last byte:     %8.3f ms median (min %.3f, max %.3f)\n",
                  latencies[latencies.size() / 2], latencies.front(), latencies.back());
    }
  }
  if (write(master, "\x1b", 1) != 1) {}
  reader.read_until_quiet(milliseconds(300));
  int status = 0;
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
  }
  close(master);
}

/// A host on a pseudo-terminal of its own: two views that differ in one cell.
void one_cell_change() {
  winsize size{};
  size.ws_row = 43;
  size.ws_col = 80;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return;
  }
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");

  // The master is drained all the time, so that a large frame never blocks
  // the host's writes.
  std::atomic<bool> done{false};
  std::atomic<std::size_t> received{0};
  std::thread drain([&] {
    char buffer[8192];
    while (!done) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      ssize_t count = read(master, buffer, sizeof buffer);
      if (count > 0) received += static_cast<std::size_t>(count);
    }
  });
  auto settle = [&] {
    std::size_t seen = received;
    for (;;) {
      std::this_thread::sleep_for(milliseconds(100));
      if (received == seen) return seen;
      seen = received;
    }
  };
  {
    auto host = kpg::make_terminal_host(slave, slave);
    std::vector<kpg::TextCell> cells(80 * 43);
    const std::string text = "Kestovarrien Provincial Parks Guide";
    for (std::size_t row = 0; row < 42; ++row)
      for (std::size_t column = 0; column < 80; ++column)
        cells[row * 80 + column].character = static_cast<std::uint8_t>(text[(row + column) % text.size()]);
    kpg::DisplayView view;
    view.columns = 80;
    view.rows = 43;
    view.cells = cells;
    view.cursor.visible = false;
    view.generation = 1;
    host->present(view);
    std::size_t first = settle();
    std::printf("first full frame (80 x 43, all cells):    %8zu bytes\n", first);

    struct Change {
      const char* what;
      kpg::TextCell cell;
    };
    const Change changes[] = {
        {"a character", {'#', 0x07}},
        {"a colour", {'#', 0x0E}},
        {"a character back", {'K', 0x07}},
    };
    std::size_t before = first;
    for (const Change& change : changes) {
      cells[20 * 80 + 39] = change.cell;
      ++view.generation;
      host->present(view);
      std::size_t after = settle();
      std::printf("one-cell change (%-16s):        %8zu bytes\n", change.what, after - before);
      before = after;
    }
  }
  done = true;
  drain.join();
  close(slave);
  close(master);
}

}  // namespace

/// A terminal the benchmark plays: a hint in the environment (NAME=VALUE,
/// or none) for hosts that read it, and the answers it gives to the
/// start-up queries, ending with the device attributes that every terminal
/// sends.
struct PlayedTerminal {
  const char* what;
  char* variable;
  std::vector<std::pair<std::string, std::string>> answers;
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

/// Time from M on a park's page to the last byte of the map, the bytes of
/// everything sent meanwhile (the status line and the map), and the images
/// among them.
void map_frame(const std::string& guide, const std::string& data, const PlayedTerminal& terminal) {
  int master = -1;
  pid_t child = spawn_guide(guide, data, terminal.variable, master);
  if (child < 0) return;
  MasterReader reader(master);
  for (const auto& [query, reply] : terminal.answers) reader.answer(query, reply);
  std::vector<double> times;
  std::vector<std::size_t> sizes;
  std::size_t images = 0;
  const char* shown = "nothing";
  if (reader.read_until_seen("Kestovarrien Provincial Parks Guide") && write(master, "x", 1) == 1 &&
      reader.read_until_seen("\u25BA")) {
    reader.read_until_quiet(milliseconds(500), milliseconds(30000));
    for (int round = 0; round < 10; ++round) {
      // Enter opens the first park's page; M its map; a key goes back.
      if (write(master, "\r", 1) != 1) break;
      reader.read_until_quiet(milliseconds(150));
      auto sent = Clock::now();
      if (write(master, "m", 1) != 1) break;
      std::string frame = reader.read_until_quiet(milliseconds(300));
      if (frame.empty()) break;
      times.push_back(to_ms(reader.last_byte() - sent));
      sizes.push_back(frame.size());
      const std::size_t sixels = count_of(frame, "\x1bP"), kitty = count_of(frame, "\x1b_Ga=T"),
                        iterm = count_of(frame, "\x1b]1337;File=");
      images = sixels + kitty + iterm;
      shown = sixels ? "sixel" : kitty ? "kitty" : iterm ? "iTerm2" : "symbols";
      if (write(master, "x", 1) != 1) break;
      reader.read_until_quiet(milliseconds(300));
    }
  }
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    std::sort(sizes.begin(), sizes.end());
    std::printf("M to the map's last byte (%-7s): %6.1f ms median (min %.1f, max %.1f), %6zu bytes, drawn as %s"
                " (%zu images)\n",
                terminal.what, times[times.size() / 2], times.front(), times.back(), sizes[sizes.size() / 2], shown,
                images);
  } else {
    std::printf("the map (%s) never appeared\n", terminal.what);
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  close(master);
}

/// Time from the start of the guide to the title's last byte, median of
/// five starts, on a terminal that gives `answers` to the start-up queries
/// (none: a terminal that answers nothing, waited for a bounded time).
void start_to_title(const std::string& guide, const std::string& data, const PlayedTerminal& terminal) {
  std::vector<double> times;
  for (int run = 0; run < 5; ++run) {
    int master = -1;
    const auto started = Clock::now();
    pid_t child = spawn_guide(guide, data, terminal.variable, master);
    if (child < 0) return;
    MasterReader reader(master);
    for (const auto& [query, reply] : terminal.answers) reader.answer(query, reply);
    if (reader.read_until_seen("Kestovarrien Parks Board")) times.push_back(to_ms(reader.last_byte() - started));
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    close(master);
  }
  if (times.empty()) {
    std::printf("start to the title (%s): the title never appeared\n", terminal.what);
    return;
  }
  std::sort(times.begin(), times.end());
  std::printf("start to the title's last byte (%-9s): %6.1f ms median (min %.1f, max %.1f, %zu starts)\n",
              terminal.what, times[times.size() / 2], times.front(), times.back(), times.size());
}

// ---- The yardstick: whiptail and dialog ----

/// The bundled parks' names, read as the guide reads them.
std::vector<std::string> park_names(const std::string& data) {
  kpg::FieldReader reader(data);
  reader.open_input("KSTVPARK.DAT");
  std::vector<std::string> names;
  for (;;) {
    std::string name = reader.read_text_field();
    if (name == "{{END}}") return names;
    for (int field = 0; field < 4; ++field) reader.read_int_field();
    names.push_back(name);
  }
}

/// Resident and proportional memory of a process, in kB.
struct Memory {
  long resident_kb = 0;
  long proportional_kb = 0;
};

std::optional<Memory> memory_of(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  Memory memory;
  bool any = false;
  for (std::string line; std::getline(rollup, line);) {
    std::istringstream fields(line);
    std::string name;
    long kb = 0;
    if (!(fields >> name >> kb)) continue;
    if (name == "Rss:") memory.resident_kb = kb, any = true;
    if (name == "Pss:") memory.proportional_kb = kb;
  }
  if (!any) return std::nullopt;
  return memory;
}

/// The shared objects a process has mapped (each file once).
std::size_t libraries_mapped(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> files;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string file = line.substr(slash);
    const std::string name = file.substr(file.rfind('/') + 1);
    if (name.find(".so") != std::string::npos) files.insert(file);
  }
  return files.size();
}

/// One start of a program on the pseudo-terminal: the time to its first
/// frame's last byte, then what it maps and holds there, and for the guide
/// the same in its list.
struct Start {
  double first_frame_ms = 0;
  std::size_t libraries = 0;
  std::optional<Memory> first;
  std::optional<Memory> list;
};

std::optional<Start> start_program(const std::vector<std::string>& command, const PlayedTerminal* terminal,
                                   const std::string& frame_end, bool into_list) {
  int master = -1;
  const auto started = Clock::now();
  pid_t child = spawn_on_pty(command, terminal ? terminal->variable : nullptr, master);
  if (child < 0) return std::nullopt;
  MasterReader reader(master);
  if (terminal)
    for (const auto& [query, reply] : terminal->answers) reader.answer(query, reply);
  std::optional<Start> start;
  if (reader.read_until_seen(frame_end)) {
    reader.read_until_quiet(milliseconds(30));
    start = Start{to_ms(reader.last_byte() - started), libraries_mapped(child), memory_of(child), std::nullopt};
    reader.read_until_quiet(milliseconds(200));
    if (into_list && write(master, "x", 1) == 1 && reader.read_until_seen("\u25BA")) {
      reader.read_until_quiet(milliseconds(500), milliseconds(30000));
      start->list = memory_of(child);
    }
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  close(master);
  return start;
}

/// CPU (user and system) of one run of `command` with its output to
/// /dev/null, in milliseconds.
std::optional<double> cpu_of_run(const std::vector<std::string>& command) {
  pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

/// Times from each measured Down key's arrival to its frame's last byte,
/// in a list already shown: runs of 40 Down keys, each run followed by as
/// many Up keys (not measured), so that every key moves the selection in
/// both programs (the guide's columns of 42 wrap, whiptail's list of 84
/// stops at its end), until `count` Down keys are measured. Each key waits
/// for the frame before it to end (50 ms quiet, longer than the guide's
/// click, so that no key waits for the tone of the one before).
std::vector<double> down_keys(int master, MasterReader& reader, int count) {
  std::vector<double> latencies;
  int attempts = 0;
  while (static_cast<int>(latencies.size()) < count && attempts++ < count * 2) {
    for (int key = 0; key < 40 && static_cast<int>(latencies.size()) < count; ++key) {
      const auto sent = Clock::now();
      if (write(master, "\x1b[B", 3) != 3) return latencies;
      if (reader.read_until_quiet(milliseconds(50)).empty()) continue;
      latencies.push_back(to_ms(reader.last_byte() - sent));
    }
    for (int key = 0; key < 40; ++key) {
      if (write(master, "\x1b[A", 3) != 3) return latencies;
      reader.read_until_quiet(milliseconds(50));
    }
  }
  return latencies;
}

double percentile(std::vector<double> values, double part) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(part * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

/// Down keys in a program on its own start: the guide taken into its list
/// first, whiptail's menu as it comes.
std::vector<double> down_run(const std::vector<std::string>& command, const PlayedTerminal& terminal,
                             const std::string& frame_end, bool into_list, int count) {
  int master = -1;
  pid_t child = spawn_on_pty(command, terminal.variable, master);
  if (child < 0) return {};
  MasterReader reader(master);
  for (const auto& [query, reply] : terminal.answers) reader.answer(query, reply);
  std::vector<double> latencies;
  if (reader.read_until_seen(frame_end)) {
    reader.read_until_quiet(milliseconds(200));
    bool ready = true;
    if (into_list) {
      ready = write(master, "x", 1) == 1 && reader.read_until_seen("\u25BA");
      if (ready) reader.read_until_quiet(milliseconds(500), milliseconds(30000));
    }
    if (ready) latencies = down_keys(master, reader, count);
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  close(master);
  return latencies;
}

void yardstick(const std::string& guide, const std::string& data, const PlayedTerminal& answering) {
  const std::vector<std::string> names = park_names(data);
  std::vector<std::string> whiptail = {"whiptail", "--title", "Kestovarrien Provincial Parks", "--menu",
                                       "Choose a park", "43", "80", "35"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    whiptail.push_back(std::to_string(i + 1));
    whiptail.push_back(names[i]);
  }
  std::printf("\nyardstick: whiptail --menu with the same %zu names on the same pseudo-terminal, interleaved\n"
              "(starts: medians of 5 rounds; the guide's memory in its list, whiptail's in its menu)\n",
              names.size());
  struct Figures {
    std::vector<double> answering, silent, libraries, rss, pss;
  } ours, theirs;
  const PlayedTerminal silent{"silent", nullptr, {}};
  std::vector<double> guide_cpu, dialog_cpu;
  const std::string title_end = "Kestovarrien Parks Board", menu_end = "<Cancel>";
  for (int round = 0; round < 5; ++round) {
    if (auto start = start_program({guide, data}, &answering, title_end, true)) {
      ours.answering.push_back(start->first_frame_ms);
      ours.libraries.push_back(static_cast<double>(start->libraries));
      if (start->list) {
        ours.rss.push_back(static_cast<double>(start->list->resident_kb));
        ours.pss.push_back(static_cast<double>(start->list->proportional_kb));
      }
    }
    if (auto start = start_program({guide, data}, &silent, title_end, false)) ours.silent.push_back(start->first_frame_ms);
    if (auto start = start_program(whiptail, &answering, menu_end, false)) {
      theirs.answering.push_back(start->first_frame_ms);
      theirs.libraries.push_back(static_cast<double>(start->libraries));
      if (start->first) {
        theirs.rss.push_back(static_cast<double>(start->first->resident_kb));
        theirs.pss.push_back(static_cast<double>(start->first->proportional_kb));
      }
    }
    if (auto start = start_program(whiptail, &silent, menu_end, false)) theirs.silent.push_back(start->first_frame_ms);
    for (int run = 0; run < 10; ++run) {
      if (auto cpu = cpu_of_run({guide, "--version"})) guide_cpu.push_back(*cpu);
      if (auto cpu = cpu_of_run({"dialog", "--version"})) dialog_cpu.push_back(*cpu);
    }
  }
  constexpr int kDownKeys = 500;
  const std::vector<double> our_keys = down_run({guide, data}, answering, title_end, true, kDownKeys);
  const std::vector<double> their_keys = down_run(whiptail, answering, menu_end, false, kDownKeys);
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  if (ours.answering.empty() || theirs.answering.empty()) {
    std::printf("  the guide's or whiptail's frame never appeared (is whiptail installed?)\n");
  } else {
    auto row = [&](const char* what, double guide_value, double whiptail_value, const char* unit, const char* goal) {
      std::printf("  %-40s %9.2f %-3s %9.2f %-3s  ratio %5.2f%s\n", what, guide_value, unit, whiptail_value, unit,
                  ratio(guide_value, whiptail_value), goal);
    };
    std::printf("  %-40s %13s %13s\n", "", "guide", "whiptail");
    row("title (first frame), answering terminal", median(ours.answering), median(theirs.answering), "ms",
        " (goal <= 2)");
    row("title (first frame), silent terminal", median(ours.silent), median(theirs.silent), "ms", " (goal <= 2)");
    row("proportional memory (PSS)", median(ours.pss), median(theirs.pss), "kB", " (goal <= 1)");
    row("resident memory (RSS)", median(ours.rss), median(theirs.rss), "kB", "");
    row("shared libraries mapped", median(ours.libraries), median(theirs.libraries), "", "");
    row("Down to its frame's last byte, p50", percentile(our_keys, 0.5), percentile(their_keys, 0.5), "ms", "");
    row("Down to its frame's last byte, p99", percentile(our_keys, 0.99), percentile(their_keys, 0.99), "ms",
        " (goal <= 2)");
    std::printf("  %-40s %9zu %-3s %9zu\n", "Down keys measured", our_keys.size(), "", their_keys.size());
  }
  if (guide_cpu.empty() || dialog_cpu.empty()) {
    std::printf("  --version: no figures (is dialog installed?)\n");
  } else {
    double guide_total = 0, dialog_total = 0;
    for (double cpu : guide_cpu) guide_total += cpu;
    for (double cpu : dialog_cpu) dialog_total += cpu;
    const double guide_mean = guide_total / static_cast<double>(guide_cpu.size());
    const double dialog_mean = dialog_total / static_cast<double>(dialog_cpu.size());
    std::printf("  --version CPU per run: guide %.2f ms, dialog %.2f ms (means of %zu runs), ratio %.2f (goal <= 2)\n",
                guide_mean, dialog_mean, guide_cpu.size(), ratio(guide_mean, dialog_mean));
  }
}

int main(int argc, char** argv) {
  const bool only_yardstick = argc > 1 && std::string(argv[1]) == "--yardstick";
  if (only_yardstick) --argc, ++argv;
  std::string guide = argc > 1 ? argv[1] : KPG_BINARY_DIR "/parkguide";
  std::string data = argc > 2 ? argv[2] : KPG_SOURCE_DIR "/data";
  std::printf("terminal host on a pseudo-terminal of 80 x 43, TERM=xterm-256color\n");
  if (!only_yardstick) {
    one_cell_change();
    run_guide(guide, data);
  }
  // Terminals of 8 x 16 pixel cells: CSI 6 ; height ; width t.
  const std::string cells = "\x1b[6;16;8t";
  // iTerm2 has no query answer of its own: it is known from its variable.
  static char iterm_hint[] = "TERM_PROGRAM=iTerm.app";
  const PlayedTerminal terminals[] = {
      {"symbols", nullptr, {{"\x1b[c", "\x1b[?62;22c"}}},
      {"sixel", nullptr, {{"\x1b[16t", cells}, {"\x1b[c", "\x1b[?62;4;22c"}}},
      {"kitty", nullptr,
       {{"a=q,", "\x1b_Gi=31;OK\x1b\\"}, {"\x1b[>0q", "\x1bP>|kitty(0.26.5)\x1b\\"}, {"\x1b[16t", cells},
        {"\x1b[c", "\x1b[?62;22c"}}},
      {"iTerm2", iterm_hint, {{"\x1b[16t", cells}, {"\x1b[c", "\x1b[?62;22c"}}},
  };
  // Start-up with the queries: a terminal that answers them all (as kitty
  // does: who it is, then, asked for it, its graphics), one that answers
  // only the device attributes, and one that answers nothing.
  const PlayedTerminal starts[] = {
      {"answering", nullptr,
       {{"a=q,", "\x1b_Gi=31;OK\x1b\\"}, {"\x1b[?u", "\x1b[?0u"}, {"\x1b[>0q", "\x1bP>|kitty(0.26.5)\x1b\\"},
        {"\x1b[16t", cells}, {"\x1b[c", "\x1b[?62;22c"}}},
      {"DA only", nullptr, {{"\x1b[c", "\x1b[?62;22c"}}},
      {"silent", nullptr, {}},
  };
  if (!only_yardstick) {
    for (const PlayedTerminal& terminal : starts) start_to_title(guide, data, terminal);
    for (const PlayedTerminal& terminal : terminals) map_frame(guide, data, terminal);
  }
  yardstick(guide, data, starts[0]);
  return 0;
}
