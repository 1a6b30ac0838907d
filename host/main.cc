// The guide's entry: chooses the host, runs the program, restores, exits.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/guide.h"
#include "host/bundled_parks.h"
#include "host/terminal/terminal_host.h"
#include "host/window/window_host.h"

namespace {

constexpr const char* kUsage =
    "usage: parkguide [--window | --terminal] [FOLDER]\n"
    "       parkguide --help | --version\n"
    "\n"
    "The Kestovarrien Provincial Parks Guide. The data files KSTVPARK.DAT,\n"
    "KSTVMAP.DAT and KSTVMAP.PIC are read from FOLDER (default: the current\n"
    "folder).\n"
    "\n"
    "  --window    run in a window of its own\n"
    "  --terminal  run in the terminal on standard input and output\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Without --window or --terminal the guide runs in the terminal; started\n"
    "with no terminal on its standard input but with a desktop display, it\n"
    "opens a window.\n"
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
  if (choice == HostChoice::kWindow) return kpg::make_window_host();
  return kpg::make_terminal_host();
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = ".";
  bool folder_given = false;
  HostChoice choice = HostChoice::kAutomatic;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::printf("parkguide %s\n", KPG_VERSION);
      return 0;
    }
    if (argument == "--window" || argument == "--terminal") {
      HostChoice asked = argument == "--window" ? HostChoice::kWindow : HostChoice::kTerminal;
      if (choice != HostChoice::kAutomatic && choice != asked) {
        std::fprintf(stderr, "parkguide: --window and --terminal exclude each other\n%s", kUsage);
        return 2;
      }
      choice = asked;
      continue;
    }
    if (argument.starts_with("--") || i != argc - 1) {
      std::fprintf(stderr, "parkguide: unexpected argument '%s'\n%s", argv[i], kUsage);
      return 2;
    }
    folder = argument;
    folder_given = true;
  }

  std::unique_ptr<kpg::Host> host;
  try {
    host = make_host(choice);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "parkguide: %s\n", failure.what());
    return 1;
  }
  kpg::ProgramEnd end;
  try {
    kpg::Console console(*host, folder);
    end = kpg::run_program(console);
  } catch (const std::exception& failure) {
    // The host failed (a terminal that cannot be set up at the first
    // screen, say): its own failure, told as such, with the display restored.
    host.reset();
    std::fprintf(stderr, "parkguide: %s\n", failure.what());
    return 1;
  }
  host.reset();  // the display is itself again before anything more is written
  if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
  if (const std::string hint = kpg::missing_parks_hint(folder_given, end.message); !hint.empty())
    std::fprintf(stderr, "%s\n", hint.c_str());
  return end.status;
}
