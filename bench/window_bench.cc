// Figures of the window host on a virtual X display (Xvfb, started here):
//
//   window_bench [DATA [PROGRAM]]
//
// - start-up: from starting the guide's program (parkguide --window) to its
//   title's first pixels on the X screen, nine times (median, fastest,
//   slowest); and, in this process, from opening the window host to the
//   end of its first present;
// - that program's resident memory at the title and after the map (keys
//   sent with xdotool, when it is there), each with where it goes
//   (bench/resident_memory.h);
// - the CPU time (user and system, all threads) the guide uses while it
//   waits 10 s for a key, on the title (the cursor blinks) and in the park
//   list (nothing blinks), with the number of redraws sent to the display;
// - the time from a key event (an SDL key-down pushed into the window's
//   queue) to the end of the present that shows its frame, for 50 Down
//   keys in the list: median, 90th percentile and the longest.
//
// DATA defaults to the source tree's data folder, PROGRAM (whose start-up
// and memory are measured) to this build's parkguide: another build's, to
// compare. Needs Xvfb on the PATH.
#include <sys/resource.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <set>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/guide.h"
#include "bench/resident_memory.h"
#include "bench/screen_watch.h"
#include "console/console.h"
#include "host/window/window_host.h"
#include "tests/window/xvfb_display.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double to_ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

bool shows_colour(const kpg::testing::ScreenDump& screen, std::uint32_t rgb) {
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x)
      if (screen.rgb(x, y) == rgb) return true;
  return false;
}

// The map's picture has more colours than the sixteen of text.
bool shows_picture(const kpg::testing::ScreenDump& screen) {
  std::set<std::uint32_t> colours;
  for (int y = 0; y < screen.height(); y += 2)
    for (int x = 0; x < screen.width(); x += 2)
      if (colours.insert(screen.rgb(x, y)).second && colours.size() > 16) return true;
  return false;
}

// Waits until the screen satisfies `wanted`.
template <typename Wanted>
bool screen_until(const kpg::testing::XvfbDisplay& x, Wanted wanted) {
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < end) {
    if (auto screen = x.screen(); screen && wanted(*screen)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The resident memory of `program` and where it goes.
std::string memory_report(const char* when, const kpg::testing::Child& program, const std::string& binary) {
  const auto memory = kpg::bench::read_resident_memory(program.pid(), binary);
  if (!memory) return {};
  char line[80];
  std::snprintf(line, sizeof line, "resident memory %s: %.1f MB\n", when,
                static_cast<double>(memory->total_kb) / 1024.0);
  return line + kpg::bench::describe(*memory, "  ");
}

// The guide's resident memory at the title and, with xdotool on the PATH,
// after the map has been shown (a space, Enter on the first park, M).
std::string external_memory(const kpg::testing::XvfbDisplay& x, const kpg::testing::Child& program,
                            const std::string& binary) {
  std::string report = memory_report("at the title", program, binary);
  const auto xdotool = kpg::testing::find_program("xdotool");
  if (!xdotool) return report;
  auto key = [&](const char* name) { kpg::testing::output_of({xdotool->string(), "key", name}, x.display()); };
  key("space");
  if (!screen_until(x, [](const auto& s) { return shows_colour(s, 0x5555FF); })) return report;
  key("Return");
  if (!screen_until(x, [](const auto& s) { return !shows_colour(s, 0x5555FF); })) return report;
  key("m");
  if (!screen_until(x, shows_picture)) return report;
  return report + memory_report("after the map", program, binary);
}

// The title's text lights hundreds of pixels; the cursor of the blank
// screen that the window opens with, a few dozen.
constexpr std::uint32_t kTitleGrey = 0xAAAAAA;
constexpr int kTitlePixels = 400;

// Process start to the title's text on the screen, `runs` times (the
// machine's other work makes single runs vary), looking at the screen
// every millisecond; after the first run's title, the memory.
void external_start_up(const kpg::testing::XvfbDisplay& x, const fs::path& data, const fs::path& binary,
                       int runs) {
  const kpg::bench::ScreenWatch watch(x.folder() / "Xvfb_screen0");
  if (!fs::exists(binary) || !watch.ready()) {
    std::printf("start-up, program start to the title on screen: not measured (no parkguide built, or an "
                "unexpected screen format)\n");
    return;
  }
  std::vector<double> times;
  std::string memory;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    kpg::testing::Child program({binary.string(), "--window", data.string()},
                                {{"DISPLAY", x.display()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"},
                                 {"ASAN_OPTIONS", "detect_leaks=0"}},
                                x.folder() / "parkguide.log");
    while (!watch.shows(kTitleGrey, kTitlePixels) && Clock::now() - start < std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!watch.shows(kTitleGrey, kTitlePixels)) break;
    times.push_back(to_ms(Clock::now() - start));
    if (run == 0) memory = external_memory(x, program, fs::weakly_canonical(binary).string());
    program.stop(SIGTERM);
    // The next run starts on a screen without the window.
    const auto gone = Clock::now() + std::chrono::seconds(5);
    while (watch.shows(kTitleGrey, kTitlePixels) && Clock::now() < gone)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::sort(times.begin(), times.end());
  if (times.empty())
    std::printf("start-up, program start to the title on screen: the title never appeared\n");
  else
    std::printf("start-up, program start to the title on screen, %zu runs: median %.1f ms, fastest %.1f ms, "
                "slowest %.1f ms\n",
                times.size(), times[times.size() / 2], times.front(), times.back());
  std::fputs(memory.c_str(), stdout);
}

// The window host with the moments of its presents and keys noted.
class TimedHost : public kpg::Host {
 public:
  explicit TimedHost(kpg::WindowHost& inner) : inner_(inner) {}

  kpg::Micros now() override { return inner_.now(); }
  kpg::HostEvent wait_event(std::optional<kpg::Micros> deadline) override { return inner_.wait_event(deadline); }
  void present(const kpg::DisplayView& view) override {
    bool list = false;
    if (view.mode == kpg::kTextMode && view.rows == 43)
      for (const kpg::TextCell& cell : view.cells) list = list || (cell.character == 16 && cell.attribute == 0x09);
    inner_.present(view);
    std::lock_guard lock(mutex_);
    last_present_ = Clock::now();
    ++presents_;
    showing_list_ = list;
    changed_.notify_all();
  }
  bool can_show_text(int columns, int rows) override { return inner_.can_show_text(columns, rows); }
  void start_tone(int frequency_hz, kpg::Micros length, kpg::Micros begins) override {
    inner_.start_tone(frequency_hz, length, begins);
  }
  void stop_tone() override { inner_.stop_tone(); }
  void bell() override { inner_.bell(); }
  void teletype(std::string_view text) override { inner_.teletype(text); }
  std::uint8_t initial_lock_flags() override { return inner_.initial_lock_flags(); }

  /// Waits until `done` holds for (presents so far, showing the list).
  template <typename Done>
  std::optional<Clock::time_point> wait_for(Done done, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return done(presents_, showing_list_); })) return std::nullopt;
    return last_present_;
  }
  std::uint64_t presents() {
    std::lock_guard lock(mutex_);
    return presents_;
  }

 private:
  kpg::WindowHost& inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Clock::time_point last_present_;
  std::uint64_t presents_ = 0;
  bool showing_list_ = false;
};

void push_key(SDL_Scancode scancode) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  SDL_PushEvent(&event);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path(KPG_SOURCE_DIR) / "data";
  const fs::path program = argc > 2 ? fs::absolute(argv[2]) : fs::path(KPG_BINARY_DIR) / "parkguide";
  kpg::testing::XvfbDisplay x;
  if (!x.started()) {
    std::fprintf(stderr, "window_bench: Xvfb did not start (is it installed?)\n");
    return 1;
  }
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");

  external_start_up(x, data, program, 9);

  // The guide runs on this thread, where SDL's video lives; the figures
  // are taken from another, which only pushes events and reads clocks.
  const Clock::time_point opening = Clock::now();
  kpg::WindowHost window;
  TimedHost host(window);
  std::thread measure([&] {
    auto first = host.wait_for([](std::uint64_t presents, bool) { return presents > 0; }, std::chrono::seconds(30));
    if (first)
      std::printf("start-up, window host opened to its first frame presented: %.1f ms\n", to_ms(*first - opening));

    auto idle = [&](const char* what) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const std::uint64_t updates = window.updates();
      const double before = cpu_ms();
      std::this_thread::sleep_for(std::chrono::seconds(10));
      std::printf("CPU while waiting 10 s, %s: %.1f ms (%llu redraws)\n", what, cpu_ms() - before,
                  static_cast<unsigned long long>(window.updates() - updates));
    };
    idle("title, cursor blinking");

    push_key(SDL_SCANCODE_X);
    if (host.wait_for([](std::uint64_t, bool list) { return list; }, std::chrono::seconds(60))) {
      idle("park list, nothing blinking");
      std::vector<double> latencies;
      for (int key = 0; key < 50; ++key) {
        const std::uint64_t before = host.presents();
        const Clock::time_point pushed = Clock::now();
        push_key(SDL_SCANCODE_DOWN);
        auto shown =
            host.wait_for([&](std::uint64_t presents, bool) { return presents > before; }, std::chrono::seconds(10));
        if (shown) latencies.push_back(to_ms(*shown - pushed));
        std::this_thread::sleep_for(std::chrono::milliseconds(120));  // the key's tone ends
      }
      std::sort(latencies.begin(), latencies.end());
      if (!latencies.empty())
        std::printf("key event to presented frame, %zu Down keys: median %.2f ms, 90th percentile %.2f ms, "
                    "longest %.2f ms\n",
                    latencies.size(), latencies[latencies.size() / 2], latencies[latencies.size() * 9 / 10],
                    latencies.back());
    } else {
      std::fprintf(stderr, "window_bench: the list never appeared\n");
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });

  kpg::ProgramEnd end;
  {
    kpg::Console console(host, data);
    end = kpg::run_program(console);
  }
  measure.join();
  const char* sound = SDL_GetCurrentAudioDriver();
  std::printf("the guide ended with status %d; sound through %s\n", end.status, sound ? sound : "nothing (silent)");
  return 0;
}
