// The guide's entry: chooses the host, runs the program, restores, exits.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/guide.h"
#include "host/bundled_parks.h"
#include "host/terminal/terminal_host.h"
#include "host/modules/module.h"
#include "host/window/window_module.h"

namespace {

constexpr const char* kUsage =
    "usage: parkguide [--window | --terminal] [--screen-reader] [--] [FOLDER]\n"
    "       parkguide -h | --help | -V | --version\n"
    "\n"
    "The Kestovarrien Provincial Parks Guide. The data files KSTVPARK.DAT,\n"
    "KSTVMAP.DAT and KSTVMAP.PIC are read from FOLDER (default: the current\n"
    "folder).\n"
    "\n"
    "  --window       run in a window of its own\n"
    "  --terminal     run in the terminal on standard input and output\n"
    "  --screen-reader\n"
    "                 in the terminal, write for a screen reader: the search\n"
    "                 writes only the parks it finds, the map has a line\n"
    "                 saying where the park is (also PARKGUIDE_SCREEN_READER=1)\n"
    "  -h, --help     this text\n"
    "  -V, --version  the version\n"
    "  --             the end of the options: what follows is the FOLDER,\n"
    "                 even when it starts with -\n"
    "\n"
    "Without --window or --terminal the guide runs in the terminal; started\n"
    "with no terminal on its standard input but with a desktop display, it\n"
    "opens a window. NO_COLOR (set, not empty) draws the terminal without\n"
    "colours.\n"
    "\n"
    "Keys: on the title, H shows the help and any other key starts. In the\n"
    "list the arrow keys move the pointer, Enter opens the park under it, S\n"
    "searches by services and Esc ends the guide. On a park's page M shows\n"
    "the map; any other key goes back to the list. In a window, Alt+Enter\n"
    "switches full screen on and off, and closing the window ends the guide.\n";

enum class HostChoice { kAutomatic, kTerminal, kWindow };

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// A launcher from the desktop starts the guide without a terminal; it then
// belongs in a window.
HostChoice automatic_choice() {
  if (!isatty(STDIN_FILENO) && (is_set("DISPLAY") || is_set("WAYLAND_DISPLAY"))) return HostChoice::kWindow;
  return HostChoice::kTerminal;
}

std::unique_ptr<kpg::Host> make_host(HostChoice choice) {
  if (choice == HostChoice::kAutomatic) choice = automatic_choice();
  if (choice == HostChoice::kWindow) return kpg::load_window_host(kpg::module_folder());
  return kpg::make_terminal_host();
}

/// Standard output is flushed and checked before the status is given: a
/// text that could not be written (a full disk, a closed pipe) is a
/// failure, not a success with nothing to show.
int finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    std::fprintf(stderr, "parkguide: cannot write to standard output: %s\n",
                 error != 0 ? std::strerror(error) : "write error");
    return 1;
  }
  return status;
}

/// Descriptors the guide opens beyond those it starts with, at the most:
/// the signal pipe, the terminal's copies for the full screen and its
/// description, a data file, the debug log, and the sound device (a sound
/// server's connection takes several), with some to spare.
constexpr int kDescriptorsNeeded = 16;

/// How many descriptors can still be opened, counted up to `wanted`.
int descriptors_to_spare(int wanted) {
  std::vector<int> opened;
  while (static_cast<int>(opened.size()) < wanted) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    opened.push_back(fd);
  }
  for (int fd : opened) ::close(fd);
  return static_cast<int>(opened.size());
}

/// Too few descriptors fail somewhere on the way (the terminal's
/// description cannot be read, the sound libraries complain over the full
/// screen), each time with a message that hides the cause: told here, at
/// once, as what it is.
std::string descriptor_shortage() {
  const int spare = descriptors_to_spare(kDescriptorsNeeded);
  if (spare >= kDescriptorsNeeded) return {};
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return "too few file descriptors: the limit (ulimit -n) is " + std::to_string(limit.rlim_cur) + ", which leaves " +
         std::to_string(spare) + " to open where the guide needs " + std::to_string(kDescriptorsNeeded);
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "parkguide: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = ".";
  bool folder_given = false;
  bool options_ended = false;
  HostChoice choice = HostChoice::kAutomatic;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A lone "-" is no option; after "--" nothing is.
    const bool option = !options_ended && argument.size() > 1 && argument.front() == '-';
    if (option && argument == "--") {
      options_ended = true;
      continue;
    }
    if (option && (argument == "--help" || argument == "-h")) {
      std::fputs(kUsage, stdout);
      return finish(0);
    }
    if (option && (argument == "--version" || argument == "-V")) {
      std::printf("parkguide %s\n", KPG_VERSION);
      return finish(0);
    }
    if (option && (argument == "--window" || argument == "--terminal")) {
      HostChoice asked = argument == "--window" ? HostChoice::kWindow : HostChoice::kTerminal;
      if (choice != HostChoice::kAutomatic && choice != asked) return usage_error("--window and --terminal exclude each other");
      choice = asked;
      continue;
    }
    if (option && argument == "--screen-reader") {
      // The terminal's description reads it with the rest of the
      // environment, where the variable says the same.
      setenv("PARKGUIDE_SCREEN_READER", "1", 1);
      continue;
    }
    if (option) return usage_error("unknown option '" + std::string(argument) + "'");
    if (folder_given) return usage_error("unexpected argument '" + std::string(argument) + "'");
    folder = argument;
    folder_given = true;
  }

  if (const std::string shortage = descriptor_shortage(); !shortage.empty()) {
    std::fprintf(stderr, "parkguide: %s\n", shortage.c_str());
    return finish(1);
  }
  std::unique_ptr<kpg::Host> host;
  try {
    host = make_host(choice);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "parkguide: %s\n", failure.what());
    return finish(1);
  }
  kpg::ProgramEnd end;
  try {
    kpg::Console console(*host, folder);
    end = kpg::run_program(console);
  } catch (const std::bad_alloc&) {
    // Not even the report could be made.
    host.reset();
    std::fputs("parkguide: out of memory\n", stderr);
    return finish(1);
  } catch (const std::exception& failure) {
    // The host failed (a terminal that cannot be set up at the first
    // screen, say): its own failure, told as such, with the display restored.
    host.reset();
    std::fprintf(stderr, "parkguide: %s\n", failure.what());
    return finish(1);
  }
  const std::string notice = host->end_notice();
  host.reset();  // the display is itself again before anything more is written
  if (!notice.empty()) std::fprintf(stderr, "parkguide: %s\n", notice.c_str());
  if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
  if (const std::string hint = kpg::missing_parks_hint(folder_given, end.error, argv[0]); !hint.empty())
    std::fprintf(stderr, "%s\n", hint.c_str());
  return finish(end.status);
}
