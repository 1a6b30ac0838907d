// The real program in a real window, on a virtual X display that the test
// starts itself: the title appears where it belongs, and a key typed into
// the window reaches the list. Needs Xvfb and xdotool; skipped without.
//
// The display's pixels are read from the file that Xvfb keeps its screen
// in (-fbdir), in the X window dump format, so no screenshot tool is
// needed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/window/window_frame.h"
#include "host/window/window_host.h"

extern char** environ;

namespace kpg {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::optional<fs::path> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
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
std::optional<std::string> output_of(const std::vector<std::string>& argv, const std::string& display) {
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

/// The screen as Xvfb keeps it: an X window dump, 32-bit pixels.
class ScreenDump {
 public:
  static std::optional<ScreenDump> read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 100) return std::nullopt;
    ScreenDump dump;
    dump.bytes_ = std::move(bytes);
    // The header is 25 32-bit fields; its version, 7, tells their byte order.
    dump.big_endian_header_ = true;
    if (dump.field(1) != 7) {
      dump.big_endian_header_ = false;
      if (dump.field(1) != 7) return std::nullopt;
    }
    const std::uint32_t header_size = dump.field(0), format = dump.field(2), bits_per_pixel = dump.field(11);
    if (format != 2 || bits_per_pixel != 32) return std::nullopt;  // ZPixmap of 32-bit pixels only
    dump.width_ = static_cast<int>(dump.field(4));
    dump.height_ = static_cast<int>(dump.field(5));
    dump.pixel_big_endian_ = dump.field(7) != 0;
    dump.bytes_per_line_ = dump.field(12);
    dump.masks_ = {dump.field(14), dump.field(15), dump.field(16)};
    dump.pixels_at_ = header_size + dump.field(19) * 12;
    if (dump.pixels_at_ + std::size_t{dump.bytes_per_line_} * static_cast<std::size_t>(dump.height_) > dump.bytes_.size())
      return std::nullopt;
    return dump;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t rgb(int x, int y) const {
    const unsigned char* p = bytes_.data() + pixels_at_ + std::size_t{bytes_per_line_} * static_cast<std::size_t>(y) +
                             static_cast<std::size_t>(x) * 4;
    const std::uint32_t raw = pixel_big_endian_ ? (std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3])
                                                : (std::uint32_t{p[3]} << 24 | p[2] << 16 | p[1] << 8 | p[0]);
    std::uint32_t rgb = 0;
    for (std::uint32_t mask : masks_) {
      const std::uint32_t component = mask ? (raw & mask) / (mask & ~(mask - 1)) : 0;
      rgb = rgb << 8 | (component & 0xFF);
    }
    return rgb;
  }

 private:
  std::uint32_t field(int index) const {
    const unsigned char* p = bytes_.data() + index * 4;
    return big_endian_header_ ? (std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3])
                              : (std::uint32_t{p[3]} << 24 | p[2] << 16 | p[1] << 8 | p[0]);
  }
  std::vector<unsigned char> bytes_;
  bool big_endian_header_ = true;
  bool pixel_big_endian_ = false;
  int width_ = 0, height_ = 0;
  std::uint32_t bytes_per_line_ = 0;
  std::array<std::uint32_t, 3> masks_{};
  std::size_t pixels_at_ = 0;
};

/// Polls `check` until it is true or `limit` has passed; its last answer.
bool eventually(const std::function<bool()>& check, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (check()) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
};

class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = find_program("Xvfb");
    xdotool_ = find_program("xdotool");
    if (!xvfb_ || !xdotool_) GTEST_SKIP() << "needs Xvfb and xdotool";
    folder_ = fs::temp_directory_path() / ("kpg-window-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    program_.reset();
    server_.reset();
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  /// Starts Xvfb on a display number it picks itself; false on failure.
  bool start_display() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    server_ = std::make_unique<Child>(
        std::vector<std::string>{xvfb_->string(), "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                 "-fbdir", folder_.string(), "-nolisten", "tcp"},
        std::map<std::string, std::string>{}, folder_ / "xvfb.log", fds[1]);
    ::close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    std::string number;
    if (::poll(&ready, 1, 20'000) == 1) {
      char buffer[32] = {};
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
      if (n > 0) number.assign(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) return false;
    display_ = ":" + number;
    return true;
  }

  std::optional<std::string> xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), xdotool_->string());
    return output_of(arguments, display_);
  }

  std::optional<ScreenDump> screen() const { return ScreenDump::read(folder_ / "Xvfb_screen0"); }

  std::string log_of(const std::string& name) const {
    std::ifstream in(folder_ / name);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::optional<fs::path> xvfb_, xdotool_;
  fs::path folder_;
  std::string display_;
  std::unique_ptr<Child> server_;
  std::unique_ptr<Child> program_;
};

// Where the window's picture pixels of one text cell of the 25-row screen lie.
struct CellPixels {
  int left, right, top, bottom;  ///< window pixels, right and bottom one past
};

TEST_F(XvfbTest, TitleAppearsInItsRowAndAKeyReachesTheList) {
  ASSERT_TRUE(start_display()) << log_of("xvfb.log");
  const fs::path binary = fs::path(KPG_BINARY_DIR) / "parkguide";
  ASSERT_TRUE(fs::exists(binary)) << "build parkguide first";
  program_ = std::make_unique<Child>(
      std::vector<std::string>{binary.string(), "--window", (fs::path(KPG_SOURCE_DIR) / "data").string()},
      std::map<std::string, std::string>{{"DISPLAY", display_},
                                         {"WAYLAND_DISPLAY", ""},
                                         {"SDL_VIDEODRIVER", "x11"},
                                         // The X libraries keep what they allocate until the end.
                                         {"ASAN_OPTIONS", "detect_leaks=0"}},
      folder_ / "parkguide.log");

  std::string window_id;
  ASSERT_TRUE(eventually(
      [&] {
        auto found = xdotool({"search", "--name", std::string("^") + kWindowTitle + "$"});
        if (found && !found->empty()) window_id = found->substr(0, found->find('\n'));
        return !window_id.empty();
      },
      std::chrono::seconds(30)))
      << "no window appeared\n" << log_of("parkguide.log");

  WindowPlace place;
  {
    auto geometry = xdotool({"getwindowgeometry", "--shell", window_id});
    ASSERT_TRUE(geometry);
    std::istringstream lines(*geometry);
    for (std::string line; std::getline(lines, line);) {
      const auto at = line.find('=');
      if (at == std::string::npos) continue;
      const std::string name = line.substr(0, at);
      const int value = std::atoi(line.c_str() + at + 1);
      if (name == "X") place.x = value;
      if (name == "Y") place.y = value;
      if (name == "WIDTH") place.width = value;
      if (name == "HEIGHT") place.height = value;
    }
    ASSERT_GT(place.width, 0);
  }

  // The 25-row picture (720 x 400) as this window scales it.
  ScreenImage picture;
  picture.resize(720, 400);
  WindowFrame layout;
  layout.resize(place.width, place.height);
  layout.show_all(picture);
  auto cell = [&](int row, int column) {
    return CellPixels{place.x + layout.columns_of_dot((column - 1) * 9).first,
                      place.x + layout.columns_of_dot(column * 9 - 1).second,
                      place.y + layout.rows_of_line((row - 1) * 16).first,
                      place.y + layout.rows_of_line(row * 16 - 1).second};
  };
  const std::string title = "Kestovarrien Provincial Parks Guide";
  // What row 2 shows, column by column: whether any pixel is lit; the
  // window's border beyond the picture counts as columns 0 and 81.
  auto row_two = [&](const ScreenDump& dump) {
    std::vector<bool> lit(82, false);
    const CellPixels first = cell(2, 1);
    for (int y = first.top; y < first.bottom; ++y) {
      for (int x = place.x; x < place.x + place.width; ++x) {
        if (dump.rgb(x, y) == 0) continue;
        int column = 0;
        if (x >= cell(2, 80).right) column = 81;
        else if (x >= first.left) column = 1 + (x - first.left) * 80 / (cell(2, 80).right - first.left);
        lit[static_cast<std::size_t>(column)] = true;
      }
    }
    return lit;
  };
  std::vector<bool> wanted(82, false);
  for (std::size_t i = 0; i < title.size(); ++i) wanted[22 + i] = title[i] != ' ';

  std::vector<bool> seen;
  const bool title_shown = eventually(
      [&] {
        auto dump = screen();
        if (!dump) return false;
        seen = row_two(*dump);
        return seen == wanted;
      },
      std::chrono::seconds(30));
  std::string columns;
  for (std::size_t c = 0; c < seen.size(); ++c) columns += seen[c] ? '#' : '.';
  ASSERT_TRUE(title_shown) << "lit columns of row 2 (border, 1..80, border): " << columns << "\n"
                           << log_of("parkguide.log");

  // Any key but H leaves the title; the list draws its pointer in light blue.
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
  ASSERT_TRUE(xdotool({"key", "space"}));
  const bool list_shown = eventually(
      [&] {
        auto dump = screen();
        if (!dump) return false;
        for (int y = place.y; y < place.y + place.height; ++y)
          for (int x = place.x; x < place.x + place.width; ++x)
            if (dump->rgb(x, y) == 0x5555FF) return true;
        return false;
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(list_shown) << "the list's pointer never appeared\n" << log_of("parkguide.log");

  // Told to stop, the window host ends the run as a closed window does.
  const std::optional<int> status = program_->stop(SIGTERM);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
  EXPECT_EQ(0, WEXITSTATUS(*status)) << log_of("parkguide.log");
}

}  // namespace
}  // namespace kpg
