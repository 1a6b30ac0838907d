// A virtual X display for the window's tests and benchmark: Xvfb started
// on a display number it picks itself, its screen read back from the file
// it keeps it in (-fbdir, in the X window dump format), and the child
// processes that run on it, each ended when its owner goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kpg::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// The program `name` on the PATH, if there is one.
inline std::optional<fs::path> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

/// Polls `check` until it is true or `limit` has passed; its last answer.
template <typename Check>
bool eventually(Check check, Clock::duration limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (check()) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

/// A child process, ended (SIGTERM, then SIGKILL) when it goes.
class Child {
 public:
  /// Starts `argv` with `env` added to (or replacing in) the environment;
  /// standard output and error go to `log`. `keep_fd` stays open in the child.
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, const fs::path& log,
        int keep_fd = -1) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      std::string text = *entry;
      if (!env.count(text.substr(0, text.find('=')))) environment.push_back(text);
    }
    for (const auto& [name, value] : env)
      if (!value.empty()) environment.push_back(name + "=" + value);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      FILE* out = std::fopen(log.c_str(), "w");
      if (out) {
        ::dup2(::fileno(out), 1);
        ::dup2(::fileno(out), 2);
      }
      for (int fd = 3; fd < 256; ++fd)
        if (fd != keep_fd) ::close(fd);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
  }
  ~Child() { stop(SIGTERM); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  /// Waits up to `limit` for the child to end by itself; its status as
  /// waitpid gives it, or none while it still runs.
  std::optional<int> wait(Clock::duration limit) {
    if (pid_ <= 0) return std::nullopt;
    std::optional<int> status = wait_for_end(limit);
    if (status) pid_ = -1;
    return status;
  }
  /// Sends `signal` and waits for the end (SIGKILL after 5 s); the status
  /// as waitpid gives it, or none when it had ended already.
  std::optional<int> stop(int signal) {
    if (pid_ <= 0) return std::nullopt;
    ::kill(pid_, signal);
    std::optional<int> status = wait_for_end(std::chrono::seconds(5));
    if (!status) {
      ::kill(pid_, SIGKILL);
      int raw = 0;
      ::waitpid(pid_, &raw, 0);
      status = raw;
    }
    pid_ = -1;
    return status;
  }

 private:
  std::optional<int> wait_for_end(Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) return raw;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  pid_t pid_ = -1;
};

/// Runs a short command and returns its standard output; none when it fails.
inline std::optional<std::string> output_of(const std::vector<std::string>& argv, const std::string& display) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

/// Where an X window dump (the file Xvfb keeps its screen in) holds its
/// pixels, read from its header.
struct XwdLayout {
  int width = 0, height = 0;
  std::uint32_t bytes_per_line = 0;
  std::size_t pixels_at = 0;  ///< where the first row starts
  bool pixel_big_endian = false;
  std::array<std::uint32_t, 3> masks{};  ///< red, green, blue

  /// The layout of `bytes`; nullopt unless they are a whole dump of 32-bit
  /// pixels (a ZPixmap).
  static std::optional<XwdLayout> read(const unsigned char* bytes, std::size_t size) {
    if (size < 100) return std::nullopt;
    // The header is 25 32-bit fields; its version, 7, tells their byte order.
    auto field = [&](int index, bool big_endian) {
      const unsigned char* p = bytes + index * 4;
      return big_endian ? (std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3])
                        : (std::uint32_t{p[3]} << 24 | p[2] << 16 | p[1] << 8 | p[0]);
    };
    const bool big_endian = field(1, true) == 7;
    if (!big_endian && field(1, false) != 7) return std::nullopt;
    auto at = [&](int index) { return field(index, big_endian); };
    if (at(2) != 2 || at(11) != 32) return std::nullopt;  // ZPixmap of 32-bit pixels only
    XwdLayout layout;
    layout.width = static_cast<int>(at(4));
    layout.height = static_cast<int>(at(5));
    layout.pixel_big_endian = at(7) != 0;
    layout.bytes_per_line = at(12);
    layout.masks = {at(14), at(15), at(16)};
    layout.pixels_at = std::size_t{at(0)} + std::size_t{at(19)} * 12;
    if (layout.bytes_per_line < static_cast<std::uint32_t>(layout.width) * 4 ||
        layout.pixels_at + std::size_t{layout.bytes_per_line} * static_cast<std::size_t>(layout.height) > size)
      return std::nullopt;
    return layout;
  }

  /// Pixel (x, y) of `bytes` as 0xRRGGBB.
  std::uint32_t rgb(const unsigned char* bytes, int x, int y) const {
    const unsigned char* p = bytes + pixels_at + std::size_t{bytes_per_line} * static_cast<std::size_t>(y) +
                             static_cast<std::size_t>(x) * 4;
    const std::uint32_t raw = pixel_big_endian ? (std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3])
                                               : (std::uint32_t{p[3]} << 24 | p[2] << 16 | p[1] << 8 | p[0]);
    std::uint32_t rgb = 0;
    for (std::uint32_t mask : masks) {
      const std::uint32_t component = mask ? (raw & mask) / (mask & ~(mask - 1)) : 0;
      rgb = rgb << 8 | (component & 0xFF);
    }
    return rgb;
  }
};

/// The screen as Xvfb keeps it: an X window dump, 32-bit pixels.
class ScreenDump {
 public:
  static std::optional<ScreenDump> read(const fs::path& file) {
    // In one read: a screen is megabytes, read again and again while a
    // test waits.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) return std::nullopt;
    const std::optional<XwdLayout> layout = XwdLayout::read(bytes.data(), bytes.size());
    if (!layout) return std::nullopt;
    return ScreenDump(std::move(bytes), *layout);
  }

  int width() const { return layout_.width; }
  int height() const { return layout_.height; }
  std::uint32_t rgb(int x, int y) const { return layout_.rgb(bytes_.data(), x, y); }

 private:
  ScreenDump(std::vector<unsigned char> bytes, const XwdLayout& layout) : bytes_(std::move(bytes)), layout_(layout) {}

  std::vector<unsigned char> bytes_;
  XwdLayout layout_;
};

/// Xvfb on a display of its own, 1280 x 1024 in 24-bit colour, keeping
/// what its clients set (a keyboard layout) for as long as it runs.
class XvfbDisplay {
 public:
  /// Starts the server; `started()` tells whether it came up. Needs Xvfb
  /// on the PATH.
  XvfbDisplay() {
    const std::optional<fs::path> xvfb = find_program("Xvfb");
    if (!xvfb) return;
    folder_ = fs::temp_directory_path() / ("kpg-xvfb-" + std::to_string(::getpid()) + "-" + std::to_string(++count()));
    fs::create_directories(folder_);
    // Servers started at the same moment may pick the same free display
    // number, and all but one give up: the tests' servers start one at a
    // time (a lock that every test process shares, held until the server
    // reports its display), and a start that gives up is tried again.
    const int lock = ::open((fs::temp_directory_path() / "kpg-xvfb-start.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    for (int attempt = 0; attempt < 5 && display_.empty(); ++attempt) start(*xvfb);
    if (lock >= 0) ::close(lock);
  }
  ~XvfbDisplay() {
    server_.reset();
    if (announcements_ >= 0) ::close(announcements_);
    if (!folder_.empty()) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
    }
  }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool started() const { return !display_.empty(); }
  /// ":N", for DISPLAY.
  const std::string& display() const { return display_; }
  /// The server's process, to stop and continue it.
  pid_t pid() const { return server_ ? server_->pid() : -1; }
  /// What the screen shows now.
  std::optional<ScreenDump> screen() const { return ScreenDump::read(folder_ / "Xvfb_screen0"); }
  /// A folder for logs, removed with the display.
  const fs::path& folder() const { return folder_; }
  std::string log(const std::string& name) const {
    std::ifstream in(folder_ / name);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  void start(const fs::path& xvfb) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    server_ = std::make_unique<Child>(
        std::vector<std::string>{xvfb.string(), "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                 "-fbdir", folder_.string(), "-nolisten", "tcp",
                                 // An X server resets when its last client leaves, and its
                                 // keymap with it: a layout that setxkbmap set before the
                                 // guide connects would be gone.
                                 "-noreset"},
        std::map<std::string, std::string>{}, folder_ / "xvfb.log", fds[1]);
    ::close(fds[1]);
    // The server writes its display number once it accepts clients, and
    // the line's end in a write of its own: a pipe closed between the two
    // makes the server give up (it cannot write), so the whole line is
    // read, and the pipe stays open for as long as the server runs. One
    // that gives up closes the pipe.
    std::string number;
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && Clock::now() < give_up) {
      pollfd ready{fds[0], POLLIN, 0};
      if (::poll(&ready, 1, 1'000) != 1) continue;
      char buffer[32] = {};
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    const bool whole = number.find('\n') != std::string::npos;
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (!whole || number.empty()) {
      ::close(fds[0]);
      server_.reset();
      return;
    }
    announcements_ = fds[0];
    display_ = ":" + number;
  }
  static int& count() {
    static int n = 0;
    return n;
  }
  fs::path folder_;
  std::string display_;
  std::unique_ptr<Child> server_;
  int announcements_ = -1;  ///< the pipe the server announced its display on
};

/// Where a window is on the screen, in the display's pixels.
struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
};

/// The place told by `xdotool getwindowgeometry --shell`; fields it lacks
/// stay 0, so a window gone reads as one of no size.
inline WindowPlace window_place_from(const std::string& shell_geometry) {
  WindowPlace place;
  std::istringstream lines(shell_geometry);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find('=');
    if (at == std::string::npos) continue;
    const std::string field = line.substr(0, at);
    const int value = std::atoi(line.c_str() + at + 1);
    if (field == "X") place.x = value;
    if (field == "Y") place.y = value;
    if (field == "WIDTH") place.width = value;
    if (field == "HEIGHT") place.height = value;
  }
  return place;
}

}  // namespace kpg::testing
