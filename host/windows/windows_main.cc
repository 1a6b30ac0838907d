// The guide's entry on Windows: the command line in UTF-16, the data
// folder found, the console host, the run, the console put back.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "app/guide.h"
#include "host/windows/console_host.h"

namespace {

constexpr const char* kUsage =
    "usage: parkguide [--] [FOLDER]\n"
    "       parkguide -h | --help | -V | --version\n"
    "\n"
    "The Kestovarrien Provincial Parks Guide. The data files KSTVPARK.DAT,\n"
    "KSTVMAP.DAT and KSTVMAP.PIC are read from FOLDER; without one, from the\n"
    "current folder when it holds them, else from the data folder beside\n"
    "the program.\n"
    "\n"
    "  -h, --help     this text\n"
    "  -V, --version  the version\n"
    "  --             the end of the options: what follows is the FOLDER,\n"
    "                 even when it starts with -\n"
    "\n"
    "Keys: on the title, H shows the help and any other key starts. In the\n"
    "list the arrow keys move the pointer, Enter opens the park under it, S\n"
    "searches by services and Esc ends the guide. On a park's page M shows\n"
    "the map; any other key goes back to the list.\n";

bool holds_parks(const std::filesystem::path& folder) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(folder / "KSTVPARK.DAT", ignored);
}

std::filesystem::path program_folder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
}

/// The folder the guide reads without one given: the current folder when
/// it holds the parks (as on Linux), else the data folder beside the
/// program (a double-clicked program starts wherever the shell likes),
/// else the current folder, whose missing file the report then names.
std::filesystem::path default_folder() {
  if (holds_parks(".")) return ".";
  const std::filesystem::path beside = program_folder();
  if (!beside.empty()) {
    if (holds_parks(beside / "data")) return beside / "data";
    if (holds_parks(beside)) return beside;
  }
  return ".";
}

std::string narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "parkguide: %s\n%s", message.c_str(), kUsage);
  return 2;
}

int finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("parkguide: cannot write to standard output\n", stderr);
    return 1;
  }
  return status;
}

}  // namespace

int main() {
  // The arguments in UTF-16, so that a folder of any name can be given.
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> argv;
  for (int i = 0; arguments && i < count; ++i) argv.emplace_back(arguments[i]);
  if (arguments) LocalFree(arguments);

  std::filesystem::path folder;
  bool folder_given = false;
  bool options_ended = false;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::wstring& argument = argv[i];
    const bool option = !options_ended && argument.size() > 1 && argument.front() == L'-';
    if (option && argument == L"--") {
      options_ended = true;
      continue;
    }
    if (option && (argument == L"--help" || argument == L"-h")) {
      std::fputs(kUsage, stdout);
      return finish(0);
    }
    if (option && (argument == L"--version" || argument == L"-V")) {
      std::printf("parkguide %s\n", KPG_VERSION);
      return finish(0);
    }
    if (option) return usage_error("unknown option '" + narrow(argument) + "'");
    if (folder_given) return usage_error("unexpected argument '" + narrow(argument) + "'");
    folder = argument;
    folder_given = true;
  }
  if (!folder_given) folder = default_folder();

  std::unique_ptr<kpg::Host> host;
  try {
    host = kpg::make_console_host();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "parkguide: %s\n", failure.what());
    return finish(1);
  }
  kpg::ProgramEnd end;
  try {
    kpg::Console console(*host, folder);
    end = kpg::run_program(console);
  } catch (const std::bad_alloc&) {
    host.reset();
    std::fputs("parkguide: out of memory\n", stderr);
    return finish(1);
  } catch (const std::exception& failure) {
    host.reset();
    std::fprintf(stderr, "parkguide: %s\n", failure.what());
    return finish(1);
  }
  const std::string notice = host->end_notice();
  host.reset();  // the console is the user's again before anything more is written
  if (!notice.empty()) std::fprintf(stderr, "parkguide: %s\n", notice.c_str());
  if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
  return finish(end.status);
}
