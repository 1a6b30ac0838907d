// The program's side of the window module.
#include <stdexcept>
#include <string>

#include "host/window/window_module.h"

namespace kpg {

std::unique_ptr<Host> load_window_host(const ModuleFolder& folder) {
  Module<WindowModuleEntry> module(kWindowModule, folder);
  WindowModuleEntry* entry = module.get();
  if (entry == nullptr) throw std::runtime_error("no window: " + module.failure());
  return std::unique_ptr<Host>(entry());
}

}  // namespace kpg
