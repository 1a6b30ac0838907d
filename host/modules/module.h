// The parts of the guide that need libraries of their own: the window (SDL
// and X), the sound (SDL) and the picture encoders (chafa, libsixel,
// libpng). Each is a shared object of its own, a module, loaded with
// dlopen the first time its feature is wanted, so that the terminal
// program maps none of those libraries (nor the dozens they bring) in a run
// that does not use them, and a machine without them loses only the feature.
//
// A module exports one or more C functions (its entries) that hand out the
// interfaces the hosts already use; everything else in it is hidden.
// Modules are never unloaded: what they made lives until the process ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kpg {

/// The folder the modules are looked for in, found from the running
/// program's own file: lib/<multiarch>/parkguide beside the folder the
/// program is installed in (../lib/... from its bin folder), or, in the
/// build folder, lib/<multiarch>/parkguide beside the program. The first
/// that exists; the first of the two when neither does.
std::filesystem::path module_folder();

/// The address of the function `entry` exported by module `name`
/// (`<folder>/<name>.so`), loading the module if it is not loaded yet.
/// Null when it cannot be had, with `error` set to one line saying why:
/// the module is not installed, a library it needs is missing (the loader's
/// own words name it), or it lacks the entry.
void* module_entry(const std::filesystem::path& folder, std::string_view name, const char* entry,
                   std::string& error);

/// The same, cast to the entry's function type `Function`.
template <typename Function>
Function* module_function(const std::filesystem::path& folder, std::string_view name, const char* entry,
                          std::string& error) {
  return reinterpret_cast<Function*>(module_entry(folder, name, entry, error));
}

}  // namespace kpg
