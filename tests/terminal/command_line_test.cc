// The guide's own options: the usage and the version, their short forms,
// the end of the options, the refusals, and a standard output that cannot
// be written.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/programs.h"

namespace kpg::testing {
namespace {

struct GuideRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(count));
  return text;
}

/// Runs the guide with `arguments`, standard input from /dev/null and
/// standard output into `out_path` (empty: collected).
GuideRun run_guide(const std::vector<std::string>& arguments, const std::string& out_path = "") {
  const std::string guide = (binary_dir() / "parkguide").string();
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_path.empty()) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv{const_cast<char*>(guide.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, guide.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  GuideRun run;
  run.out = read_all(out_pipe[0]);  // the texts are short: the pipes never fill
  run.err = read_all(err_pipe[0]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  if (spawned != 0) return run;
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

constexpr std::string_view kUsageStart = "usage: parkguide";
constexpr std::string_view kNoTerminal = "parkguide: standard input and output must be a terminal";

TEST(CommandLine, EachOptionAndItsRefusals) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string_view out_starts;  ///< what standard output starts with
    std::string_view err_holds;   ///< what standard error holds ("" for nothing at all)
  };
  const Case cases[] = {
      {{"--help"}, 0, kUsageStart, ""},
      {{"-h"}, 0, kUsageStart, ""},
      {{"--version"}, 0, "parkguide ", ""},
      {{"-V"}, 0, "parkguide ", ""},
      {{"--terminal", "-V"}, 0, "parkguide ", ""},
      // Unknown options, whatever their length.
      {{"-x"}, 2, "", "parkguide: unknown option '-x'"},
      {{"--colour"}, 2, "", "parkguide: unknown option '--colour'"},
      {{"-hV"}, 2, "", "parkguide: unknown option '-hV'"},
      {{"a", "b"}, 2, "", "parkguide: unexpected argument 'b'"},
      {{"--window", "--terminal"}, 2, "", "exclude each other"},
      // After "--" an argument that looks like an option is the folder:
      // the guide goes on to its terminal, which a test has not.
      {{"--terminal", "--", "-x"}, 1, "", kNoTerminal},
      {{"--terminal", "--", "--help"}, 1, "", kNoTerminal},
      {{"--terminal", "-"}, 1, "", kNoTerminal},
      {{"--terminal", "--", "-x", "-y"}, 2, "", "parkguide: unexpected argument '-y'"},
  };
  for (const Case& c : cases) {
    const GuideRun run = run_guide(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(c.status, run.status) << shown << ": " << run.err;
    EXPECT_TRUE(run.out.starts_with(c.out_starts)) << shown << ": " << run.out;
    if (c.out_starts.empty()) {
      EXPECT_EQ("", run.out) << shown;
    }
    if (c.err_holds.empty()) {
      EXPECT_EQ("", run.err) << shown;
    } else {
      EXPECT_NE(std::string::npos, run.err.find(c.err_holds)) << shown << ": " << run.err;
    }
  }
}

TEST(CommandLine, AStandardOutputThatCannotBeWrittenIsAFailure) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (const char* option : {"--help", "-h", "--version", "-V"}) {
    const GuideRun run = run_guide({option}, "/dev/full");
    EXPECT_EQ(1, run.status) << option;
    EXPECT_EQ("parkguide: cannot write to standard output: No space left on device\n", run.err) << option;
  }
}

}  // namespace
}  // namespace kpg::testing
