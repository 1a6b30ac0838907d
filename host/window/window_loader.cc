// The program's side of the window module.
#include <stdexcept>
#include <string>

#include "host/modules/module.h"
#include "host/window/window_module.h"

namespace kpg {

std::unique_ptr<Host> load_window_host(const std::filesystem::path& folder) {
  std::string error;
  auto* entry = module_function<WindowModuleEntry>(folder, kWindowModule, kWindowModuleEntry, error);
  if (entry == nullptr)
    throw std::runtime_error("no window: " + error + "; install the package " + std::string(kWindowPackage));
  // Takes over the pointer the module's entry gives up, so the caller owns the host; an exception
  // thrown while the entry opens the window passes through unchanged.
  return std::unique_ptr<Host>(entry());
}

}  // namespace kpg
