// The page's entry: the guide on the web host, with the data files that
// page.js fetched from the page's folder into /data before the start. The
// page starts it again after its end without loading anything anew.
#include <emscripten.h>

#include "app/guide.h"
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

int main() { return run_guide(); }
