// The page's entry: the guide on the web host, with the data files that
// page.js fetches from the page's folder handed over as the files of /data
// (in memory: the page has no file system). The page starts it again
// after its end without loading anything anew.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/guide.h"
#include "datafile/memory_files.h"
#include "host/web/web_host.h"

EM_JS(void, page_ended, (int status, const char* message), { guidePage.ended(status, UTF8ToString(message)); });

namespace {

int run_guide() {
  kpg::ProgramEnd end;
  {
    kpg::WebHost host;
    kpg::Console console(host, "/data");
    end = kpg::run_program(console);
    host.show_presented();  // the last screen, which no wait followed
  }
  page_ended(end.status, end.message.c_str());
  return end.status;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int guide_restart() { return run_guide(); }

// The page hands over each data file it fetched, `size` bytes at `bytes`
// (its own memory, which it frees after), as the file `name` of /data.
extern "C" EMSCRIPTEN_KEEPALIVE void guide_data_file(const char* name, const std::uint8_t* bytes, int size) {
  kpg::memory_files().put(std::filesystem::path("/data") / name,
                          std::vector<std::uint8_t>(bytes, bytes + std::max(size, 0)));
}

int main() { return run_guide(); }
