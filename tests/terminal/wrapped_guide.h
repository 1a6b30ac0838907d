// The guide in tmux through a wrapper script that records the terminal's
// modes before the guide starts and after it ends, then prints "tty=same"
// or "tty=changed" and "exit=<status>" and stays, so that a test can read
// how the guide left the terminal.
#pragma once

#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/programs.h"
#include "tests/terminal/tmux_session.h"

namespace kpg::testing {

/// Where the wrapper in `folder` writes the guide's process id.
inline std::filesystem::path wrapped_guide_pid_file(const std::filesystem::path& folder) {
  return folder / "guide.pid";
}
/// The guide's process id, once it has started; 0 before.
inline pid_t wrapped_guide_pid(const std::filesystem::path& folder) {
  long pid = 0;
  std::ifstream(wrapped_guide_pid_file(folder)) >> pid;
  return static_cast<pid_t>(pid);
}

/// Starts `guide` on `data` in a `columns` x `rows` tmux session, with
/// `environment` exported ("LC_ALL=C.UTF-8 TERM=tmux-256color") and
/// `prefix` before the guide's command (setsid); the wrapper goes in
/// `folder`.
inline std::unique_ptr<TmuxSession> start_wrapped_guide(const std::filesystem::path& folder, int columns, int rows,
                                                        const std::string& environment,
                                                        const std::filesystem::path& guide,
                                                        const std::filesystem::path& data,
                                                        const std::string& prefix = "") {
  const std::filesystem::path wrapper = folder / "wrapper.sh";
  std::ofstream(wrapper) << "export " << environment << "\n"
                         << "before=$(stty -g)\n"
                         << prefix << (prefix.empty() ? "" : " ") << "sh -c 'echo $$ > \"$0\"; exec \"$1\" \"$2\"' "
                         << shell_quote(wrapped_guide_pid_file(folder).string()) << ' ' << shell_quote(guide.string())
                         << ' ' << shell_quote(data.string()) << '\n'
                         << "status=$?\n"
                         << "if [ \"$before\" = \"$(stty -g)\" ]; then echo tty=same; else echo tty=changed; fi\n"
                         << "echo \"exit=$status\"\n"
                         << "exec sleep 600\n";
  return std::make_unique<TmuxSession>(columns, rows, "sh " + shell_quote(wrapper.string()));
}

/// How the wrapped guide ended: its exit status (-1 when the wrapper never
/// said) and "same" or "changed" for the terminal's modes.
struct GuideEnding {
  int status = -1;
  std::string tty;
};

/// Waits for the wrapper's lines. Keys typed at the end may be echoed on
/// the same line before them.
inline GuideEnding wait_for_wrapped_guide_end(TmuxSession& session) {
  GuideEnding ending;
  session.wait_for([&](const TmuxSession::Screen& screen) {
    for (const std::string& line : screen) {
      if (std::size_t at = line.find("tty="); at != std::string::npos) ending.tty = line.substr(at + 4);
      if (std::size_t at = line.find("exit="); at != std::string::npos) {
        ending.status = std::atoi(line.c_str() + at + 5);
        return true;
      }
    }
    return false;
  });
  return ending;
}

}  // namespace kpg::testing
