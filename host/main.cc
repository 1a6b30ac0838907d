// The guide's entry: chooses the host, runs the program, restores, exits.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/guide.h"
#include "host/terminal/terminal_host.h"

namespace {

constexpr const char* kUsage =
    "usage: parkguide [FOLDER]\n"
    "\n"
    "The Kestovarrien Provincial Parks Guide. The data files KSTVPARK.DAT,\n"
    "KSTVMAP.DAT and KSTVMAP.PIC are read from FOLDER (default: the current\n"
    "folder).\n"
    "\n"
    "Keys: H on the title for help; in the list the arrow keys move, Enter\n"
    "opens a park, S searches by services, Esc ends; M on a park's page\n"
    "shows the map.\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version\n";

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = ".";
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
    if (argument.starts_with("--") || i != argc - 1) {
      std::fprintf(stderr, "parkguide: unexpected argument '%s'\n%s", argv[i], kUsage);
      return 2;
    }
    folder = argument;
  }

  std::unique_ptr<kpg::Host> host;
  try {
    host = kpg::make_terminal_host();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "parkguide: %s\n", failure.what());
    return 1;
  }
  kpg::ProgramEnd end;
  {
    kpg::Console console(*host, folder);
    end = kpg::run_program(console);
  }
  host.reset();  // the terminal is itself again before anything more is written
  if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
  return end.status;
}
