// A detached tmux session of its own server, for tests that drive the real
// program in a real terminal and read back what the terminal shows.
//
// Every session has its own server socket (tmux -L), so tests never meet a
// user's sessions or each other. Waiting is always for something on the
// screen, checked again and again up to a time limit, never a fixed sleep.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/programs.h"

extern char** environ;

namespace kpg::testing {

/// The status and the output (standard output and error) of a command.
struct CommandResult {
  int status = -1;
  std::string output;
};

/// Runs `arguments` (looked up in PATH) with standard input from /dev/null.
inline CommandResult run_command(const std::vector<std::string>& arguments) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // A test run from inside tmux must not look nested to the tmux it starts.
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry)
    if (std::string_view(*entry).substr(0, 5) != "TMUX=") environment.push_back(*entry);
  environment.push_back(nullptr);
  pid_t child = -1;
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  CommandResult result;
  char buffer[4096];
  for (ssize_t count; (count = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    result.output.append(buffer, static_cast<std::size_t>(count));
  close(pipe_fds[0]);
  if (spawned != 0) return result;
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class TmuxSession {
 public:
  using Screen = std::vector<std::string>;

  static bool available() { return run_command({"tmux", "-V"}).status == 0; }

  /// Starts `shell_command` in a new detached session of `columns` x `rows`.
  TmuxSession(int columns, int rows, const std::string& shell_command)
      : socket_("kpg-test-" + std::to_string(getpid()) + "-" + std::to_string(next_number())) {
    started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y",
                     std::to_string(rows), shell_command})
                   .status == 0;
  }
  ~TmuxSession() { tmux({"kill-server"}); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  /// A tmux command on this session's server.
  CommandResult tmux(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"tmux", "-u", "-L", socket_});
    return run_command(arguments);
  }

  /// The pane's rows as text (with `escapes`, with the escape sequences of
  /// their colours and attributes).
  Screen screen(bool escapes = false) const {
    std::vector<std::string> arguments{"capture-pane", "-p"};
    if (escapes) arguments.push_back("-e");
    std::istringstream lines(tmux(arguments).output);
    Screen rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    return rows;
  }

  /// One of tmux's formats for the pane, such as "#{alternate_on}".
  std::string format(const std::string& text) const {
    std::string out = tmux({"display-message", "-p", text}).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  /// Keys in tmux's names ("Down", "Enter", "Escape", "C-z") or literal text.
  void send(const std::string& keys) const { tmux({"send-keys", keys}); }
  void type(const std::string& text) const { tmux({"send-keys", "-l", text}); }

  /// Polls the screen until `ready` says yes; false after `limit`.
  /// With `escapes`, the screen is read with its colour sequences.
  bool wait_for(const std::function<bool(const Screen&)>& ready,
                std::chrono::milliseconds limit = std::chrono::seconds(10), bool escapes = false) const {
    auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (ready(screen(escapes))) return true;
      if (std::chrono::steady_clock::now() >= give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  /// Polls until a format has the given value.
  bool wait_for_format(const std::string& text, const std::string& value) const {
    return wait_for([&](const Screen&) { return format(text) == value; });
  }

 private:
  static int next_number() {
    static std::atomic<int> number{0};
    return number++;
  }

  std::string socket_;
  bool started_ = false;
};

/// Row `row` (1-based) of a screen, empty beyond its last row.
inline std::string row_of(const TmuxSession::Screen& screen, int row) {
  return row >= 1 && row <= static_cast<int>(screen.size()) ? screen[static_cast<std::size_t>(row - 1)] : "";
}

/// Whether `text` stands on `row` from `column` (1-based, counted in
/// characters, each of which is one cell here).
inline bool text_at(const TmuxSession::Screen& screen, int row, int column, std::string_view text) {
  std::string line = row_of(screen, row);
  std::size_t at = 0;
  for (int cell = 1; cell < column && at < line.size(); ++cell) {
    ++at;
    while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
  }
  return line.compare(at, text.size(), text) == 0;
}

/// A cell of a row captured with its escape sequences.
struct ShownCell {
  std::string glyph;    ///< the character, UTF-8
  int foreground = -1;  ///< 256-colour index; -1 the default
  int background = -1;
  bool bold = false;
  bool blink = false;
};

/// The cells of a row from `capture-pane -e`, following its SGR sequences
/// from `style`, the attributes in force where the row starts, which the
/// row's end leaves there for the next.
inline std::vector<ShownCell> shown_cells(const std::string& line, ShownCell& style) {
  std::vector<ShownCell> cells;
  auto apply = [&](const std::vector<int>& codes) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
      int code = codes[i];
      if (code == 0) {
        style = {};
      } else if (code == 1) {
        style.bold = true;
      } else if (code == 22) {
        style.bold = false;
      } else if (code == 5) {
        style.blink = true;
      } else if (code == 25) {
        style.blink = false;
      } else if (code >= 30 && code <= 37) {
        style.foreground = code - 30;
      } else if (code >= 90 && code <= 97) {
        style.foreground = code - 90 + 8;
      } else if (code == 39) {
        style.foreground = -1;
      } else if (code >= 40 && code <= 47) {
        style.background = code - 40;
      } else if (code >= 100 && code <= 107) {
        style.background = code - 100 + 8;
      } else if (code == 49) {
        style.background = -1;
      } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
        (code == 38 ? style.foreground : style.background) = codes[i + 2];
        i += 2;
      }
    }
  };
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == '\x1b' && at + 1 < line.size() && line[at + 1] == '[') {
      std::vector<int> codes{0};
      std::size_t end = at + 2;
      bool any = false;
      for (; end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == ';'); ++end) {
        if (line[end] == ';') {
          codes.push_back(0);
        } else {
          codes.back() = codes.back() * 10 + (line[end] - '0');
          any = true;
        }
      }
      if (end < line.size() && line[end] == 'm') apply(any || codes.size() > 1 ? codes : std::vector<int>{0});
      at = end + 1;
      continue;
    }
    std::size_t length = 1;
    while (at + length < line.size() && (static_cast<unsigned char>(line[at + length]) & 0xC0) == 0x80) ++length;
    ShownCell cell = style;
    cell.glyph = line.substr(at, length);
    cells.push_back(cell);
    at += length;
  }
  return cells;
}

/// Every row of a screen captured with `escapes`, as cells. tmux carries the
/// attributes over from one row to the next.
inline std::vector<std::vector<ShownCell>> shown_rows(const TmuxSession::Screen& screen) {
  std::vector<std::vector<ShownCell>> rows;
  ShownCell style;
  for (const std::string& line : screen) rows.push_back(shown_cells(line, style));
  return rows;
}

inline bool screen_has_line(const TmuxSession::Screen& screen, std::string_view text) {
  for (const std::string& line : screen)
    if (line == text) return true;
  return false;
}

}  // namespace kpg::testing
