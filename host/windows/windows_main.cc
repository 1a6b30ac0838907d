// The guide's entry on Windows: the command line in UTF-16, the data
// folder found, the console host or the window host, the run, the console
// put back.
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
#include "host/windows/gdi_window_host.h"

namespace {

constexpr const char* kUsage =
    "usage: parkguide [--window | --console] [--] [FOLDER]\n"
    "       parkguide -h | --help | -V | --version\n"
    "\n"
    "The Kestovarrien Provincial Parks Guide. The data files KSTVPARK.DAT,\n"
    "KSTVMAP.DAT and KSTVMAP.PIC are read from FOLDER; without one, from the\n"
    "current folder when it holds them, else from the data folder beside\n"
    "the program.\n"
    "\n"
    "  --window       run in a window of its own\n"
    "  --console      run in the console the program was started in\n"
    "  -h, --help     this text\n"
    "  -V, --version  the version\n"
    "  --             the end of the options: what follows is the FOLDER,\n"
    "                 even when it starts with -\n"
    "\n"
    "Without --window or --console the guide runs in the console it was\n"
    "started from; started without one (double-clicked), it opens a window.\n"
    "\n"
    "Keys: on the title, H shows the help and any other key starts. In the\n"
    "list the arrow keys move the pointer, Enter opens the park under it, S\n"
    "searches by services and Esc ends the guide. On a park's page M shows\n"
    "the map; any other key goes back to the list. In a window, Alt+Enter\n"
    "switches full screen on and off, and closing the window ends the guide.\n";

enum class HostChoice { kAutomatic, kConsole, kWindow };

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

/// Whether the program has a console of its own to run in: one it was
/// started from. A console made for it alone (a console program
/// double-clicked: no other process shares it, and its window shows) is
/// let go, so that only the guide's window shows; a console whose window
/// is hidden (a terminal's, through a pseudo-console, Wine's on a
/// terminal) is the user's, even with no other process in it.
bool has_users_console() {
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return false;
  CloseHandle(input);
  DWORD processes[2] = {};
  const DWORD sharing = GetConsoleProcessList(processes, 2);
  const HWND window = GetConsoleWindow();
  if (sharing == 1 && window != nullptr && IsWindowVisible(window)) {
    FreeConsole();
    return false;
  }
  return true;
}

/// What the program would write to standard error, where nobody sees it:
/// in a message box.
void tell(const std::string& text, bool console) {
  if (console || text.empty()) {
    if (!text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  // The reports are UTF-8, as on Linux.
  std::wstring wide(text.size() + 1, L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  MessageBoxW(nullptr, wide.c_str(), L"Kestovarrien Provincial Parks Guide", MB_OK | MB_ICONERROR);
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
  HostChoice choice = HostChoice::kAutomatic;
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
    if (option && (argument == L"--window" || argument == L"--console")) {
      const HostChoice asked = argument == L"--window" ? HostChoice::kWindow : HostChoice::kConsole;
      if (choice != HostChoice::kAutomatic && choice != asked)
        return usage_error("--window and --console exclude each other");
      choice = asked;
      continue;
    }
    if (option) return usage_error("unknown option '" + narrow(argument) + "'");
    if (folder_given) return usage_error("unexpected argument '" + narrow(argument) + "'");
    folder = argument;
    folder_given = true;
  }
  if (!folder_given) folder = default_folder();

  if (choice == HostChoice::kAutomatic) choice = has_users_console() ? HostChoice::kConsole : HostChoice::kWindow;
  // Where standard error goes somewhere (the console the window was asked
  // for from, a file, a pipe), the reports go there; else in a message box.
  const DWORD error_type = GetFileType(GetStdHandle(STD_ERROR_HANDLE));
  const bool console = choice == HostChoice::kConsole || error_type == FILE_TYPE_CHAR ||
                       error_type == FILE_TYPE_DISK || error_type == FILE_TYPE_PIPE;

  std::unique_ptr<kpg::Host> host;
  try {
    if (choice == HostChoice::kWindow) {
      kpg::become_dpi_aware();
      host = kpg::make_gdi_window_host();
    } else {
      host = kpg::make_console_host();
    }
  } catch (const std::exception& failure) {
    tell(std::string("parkguide: ") + failure.what(), console);
    return finish(1);
  }
  kpg::ProgramEnd end;
  try {
    kpg::Console guide(*host, folder);
    end = kpg::run_program(guide);
  } catch (const std::bad_alloc&) {
    host.reset();
    tell("parkguide: out of memory", console);
    return finish(1);
  } catch (const std::exception& failure) {
    host.reset();
    tell(std::string("parkguide: ") + failure.what(), console);
    return finish(1);
  }
  const std::string notice = host->end_notice();
  host.reset();  // the console is the user's again before anything more is written
  if (!notice.empty()) tell("parkguide: " + notice, console);
  tell(end.message, console);
  return finish(end.status);
}
