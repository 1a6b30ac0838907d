#include "host/modules/module.h"

#include <dlfcn.h>

#include <system_error>

namespace kpg {

std::filesystem::path module_folder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path beside = error ? std::filesystem::path(".") : program.parent_path();
  const std::filesystem::path installed = (beside / KPG_MODULES_FROM_BINDIR).lexically_normal();
  const std::filesystem::path built = beside / KPG_MODULES_DIR;
  for (const std::filesystem::path& folder : {installed, built})
    if (std::filesystem::is_directory(folder, error)) return folder;
  return installed;
}

void* module_entry(const std::filesystem::path& folder, std::string_view name, const char* entry,
                   std::string& error) {
  const std::filesystem::path file = folder / (std::string(name) + ".so");
  std::error_code missing;
  if (!std::filesystem::exists(file, missing)) {
    error = "the module " + file.string() + " is missing";
    return nullptr;
  }
  // Every symbol resolved now, so that a library of the wrong version
  // fails here, once, rather than at some later call; kept to itself, so
  // that the copies of our own code it carries meet nothing else.
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    error = "the module " + file.string() + " does not load: " + (why ? why : "no reason given");
    return nullptr;
  }
  void* address = ::dlsym(module, entry);
  if (address == nullptr) {
    error = "the module " + file.string() + " has no entry " + entry;
    return nullptr;
  }
  return address;
}

}  // namespace kpg
