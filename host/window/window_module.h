// The window host as a module (window.so), so that the terminal program
// carries neither SDL nor X: `--window` loads it.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "console/host.h"

namespace kpg {

/// The module's file name (without ".so") and its entry: a function that
/// opens the window host with its defaults and returns it, owned by the
/// caller; it throws std::runtime_error as the host's constructor does.
inline constexpr std::string_view kWindowModule = "window";
inline constexpr const char* kWindowModuleEntry = "kpg_window_module_host";
using WindowModuleEntry = Host*();

/// The Debian package of the library the window needs, which the guide's
/// package only recommends (SDL brings X's libraries with it).
inline constexpr std::string_view kWindowPackage = "libsdl2-2.0-0";

/// The window host from the module in `folder`. Throws std::runtime_error
/// with one line when the module cannot be loaded (naming the package to
/// install) or the window cannot be opened.
std::unique_ptr<Host> load_window_host(const std::filesystem::path& folder);

}  // namespace kpg
