// The window host as a module (window.so), so that the terminal program
// carries neither SDL nor X: `--window` loads it.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "console/host.h"
#include "host/modules/module.h"

namespace kpg {

/// The module's entry: a function that opens the window host with its
/// defaults and returns it, owned by the caller; it throws
/// std::runtime_error as the host's constructor does.
using WindowModuleEntry = Host*();
inline constexpr ModuleKind<WindowModuleEntry> kWindowModule{"window"};

/// The window host from the module in `folder`. Throws std::runtime_error
/// with one line when the module cannot be loaded (saying why: the package
/// to install only where a library is missing) or the window cannot be
/// opened.
std::unique_ptr<Host> load_window_host(const ModuleFolder& folder);

}  // namespace kpg
