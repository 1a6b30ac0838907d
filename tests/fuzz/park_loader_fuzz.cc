// Feeds arbitrary bytes to the whole guide as its park file: the title key,
// the loading and the list, on the headless host. A run ends either with
// the list waiting for a key that never comes, or with the fatal report of
// one of the errors a park file can cause; a crash, a hang, a sanitizer
// report or any other ending is a fault.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/guide.h"
#include "host/headless/headless_host.h"

namespace {

constexpr std::string_view kFolderPrefix = "kpg-loader-fuzz-";

// The folder of this process, named by its id. libFuzzer ends without
// running exit handlers, so each run first removes the folders of runs
// whose processes are gone.
const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    // In memory where the system has a memory file system: writing the
    // file on a disk costs more than the run it feeds.
    std::error_code unknown;
    const std::filesystem::path shared_memory = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(shared_memory, unknown) && ::access(shared_memory.c_str(), W_OK) == 0
            ? shared_memory
            : std::filesystem::temp_directory_path();
    for (const auto& entry : std::filesystem::directory_iterator(base, unknown)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(kFolderPrefix)) continue;
      const std::string pid = name.substr(kFolderPrefix.size());
      if (!std::filesystem::exists("/proc/" + pid)) std::filesystem::remove_all(entry.path(), unknown);
    }
    std::filesystem::path own = base / (std::string(kFolderPrefix) + std::to_string(::getpid()));
    std::filesystem::create_directories(own);
    return own;
  }();
  return path;
}

bool is_park_file_error(const std::string& message) {
  for (int number : {kpg::kIllegalFunctionCall, kpg::kOverflow, kpg::kSubscriptOutOfRange, kpg::kTypeMismatch,
                     kpg::kInputPastEndOfFile}) {
    if (message.starts_with(std::string(kpg::error_text(number)) + " in line 56 of module KSTVPK20")) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream file(folder() / kpg::kParkFile, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  kpg::HeadlessHost host;
  host.keep_only_last_frame_shape();  // a copy of every frame would cost most of the run
  host.type("x");
  kpg::Console console(host, folder());
  kpg::ProgramEnd end = kpg::run_program(console);
  if (end.status == kpg::HeadlessHost::kScriptExhausted) {
    // Loaded: the list is waiting for its first key.
    if (host.last_frame().rows != 43) std::abort();
    return 0;
  }
  if (end.status != 1 || !is_park_file_error(end.message)) std::abort();
  return 0;
}
