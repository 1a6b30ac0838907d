// Starting a program on a pseudo-terminal and reading what it writes there,
// for the benchmarks that run the guide on one.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace kpg::bench {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline double to_ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

/// Starts `command` on a new pseudo-terminal of `size` with
/// TERM=xterm-256color, LANG=C.UTF-8, neither LC_ALL nor TMUX, and, when
/// given, one more variable (NAME=VALUE). Returns the child, or -1 after
/// saying why; `master` gets the master side.
inline pid_t spawn_on_pty(const std::vector<std::string>& command, const char* variable, int& master,
                          winsize size = {.ws_row = 43, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0}) {
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("forkpty");
    return -1;
  }
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("TMUX");
    // The child's own copy of the string, and it execs at once.
    if (variable) putenv(const_cast<char*>(variable));
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::perror("exec");
    _exit(127);
  }
  return child;
}

/// Everything read from a pseudo-terminal's master side, with the time of
/// the last byte; it can play a terminal that answers queries.
class MasterReader {
 public:
  explicit MasterReader(int master) : master_(master) {}

  /// From now on, each time the program writes `query`, `reply` is written
  /// back to it, as a terminal answers.
  void answer(std::string query, std::string reply) {
    answers_.push_back({std::move(query), std::move(reply), all_.size()});
  }

  /// Reads what arrives within `quiet` of the last byte, and at most until
  /// `limit`. Returns the bytes read.
  std::string read_until_quiet(milliseconds quiet, milliseconds limit = milliseconds(5000)) {
    std::string bytes;
    auto give_up = Clock::now() + limit;
    for (;;) {
      auto left = std::chrono::duration_cast<milliseconds>(give_up - Clock::now());
      if (left.count() <= 0) return bytes;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(std::min(left, quiet).count())) <= 0) return bytes;
      char buffer[8192];
      ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) return bytes;
      last_byte_ = Clock::now();
      bytes.append(buffer, static_cast<std::size_t>(count));
      all_.append(buffer, static_cast<std::size_t>(count));
      reply_to_queries();
    }
  }
  /// Reads until `text` has been seen since the start; false at `limit`.
  bool read_until_seen(const std::string& text, milliseconds limit = milliseconds(10000)) {
    auto give_up = Clock::now() + limit;
    while (all_.find(text) == std::string::npos) {
      if (Clock::now() >= give_up) return false;
      read_until_quiet(milliseconds(10), milliseconds(10));
    }
    return true;
  }
  Clock::time_point last_byte() const { return last_byte_; }
  const std::string& all() const { return all_; }

 private:
  struct Answer {
    std::string query, reply;
    std::size_t seen_up_to;
  };
  void reply_to_queries() {
    for (Answer& answer : answers_) {
      for (std::size_t at; (at = all_.find(answer.query, answer.seen_up_to)) != std::string::npos;) {
        answer.seen_up_to = at + answer.query.size();
        if (write(master_, answer.reply.data(), answer.reply.size())) {}
      }
    }
  }

  int master_;
  std::vector<Answer> answers_;
  std::string all_;
  Clock::time_point last_byte_{};
};

}  // namespace kpg::bench
