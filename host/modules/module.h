// The parts of the guide that need libraries of their own: the window (SDL
// and X), the sound (SDL) and the picture encoders (chafa, libsixel,
// libpng). Each is a shared object of its own, a module, loaded with
// dlopen the first time its feature is wanted, so that the terminal
// program maps none of those libraries (nor the dozens they bring) in a run
// that does not use them, and a machine without them loses only the feature.
//
// The modules are looked for in one folder only, fixed by the build and the
// install (module_folder()), and one is loaded only when it is safe and of
// this very build: no user but root and the guide's own can write it or a
// folder on its way, its ELF header is for this machine, and it carries
// this build's mark, a hash of the sources and of how they were compiled,
// so that a module of another version is refused before any of its code
// runs. Each exports one ModuleExport under a name that holds the mark too
// (module_export.h). Modules are never unloaded: what they made lives until
// the process ends.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kpg {

/// What a module exports, its one symbol: the module's name, which must be
/// the file's, and the address of its entry function.
struct ModuleExport {
  const char* name;
  void* entry;
};

/// One module as the program knows it: its file name without ".so" and the
/// type of its entry function (Function), so that both sides are checked
/// against one declaration.
template <typename EntryFunction>
struct ModuleKind {
  using Function = EntryFunction;
  std::string_view name;
};

/// Where the modules are looked for: `path`, or none (empty), with `none`
/// saying why in one line for the debug log.
struct ModuleFolder {
  std::filesystem::path path;
  std::string none;
};

/// This program's module folder, found once. An installed program has the
/// absolute folder its install wrote into it (<libdir>/parkguide under the
/// prefix) and looks nowhere else; the program in the build folder has the
/// folder lib/.../parkguide beside its own file, which it finds through
/// /proc/self/exe, and no modules where that cannot be read.
const ModuleFolder& module_folder();

/// The same for a program whose install wrote `installed` (empty in the
/// build folder) and whose own file the link `self` names: the seam the
/// tests find folders through.
ModuleFolder find_module_folder(std::string_view installed, const std::filesystem::path& self);

/// Why `file` (a module, or any file to be loaded) is not safe to load: a
/// user other than root and this process's own owns it or one of the folders
/// on its way, or can write to it or to one of them (a sticky folder such as
/// /tmp lets nobody replace what is not theirs, so it passes). Empty when
/// it is safe.
std::string unsafe_to_load(const std::filesystem::path& file);

/// The untyped loader behind Module: `<folder>/<name>.so`, tried once, at
/// the first call of entry(); a failure is kept and told once to `report`.
class ModuleLoader {
 public:
  /// A folder with an empty path stands for none: every module then fails
  /// with the folder's `none`, which is not reported (the host tells it
  /// once for all).
  ModuleLoader(ModuleFolder folder, std::string_view name, std::function<void(std::string_view)> report = {});

  /// The module's entry, loading it at the first call; null when it cannot
  /// be had, failure() then says why.
  void* entry();
  /// Whether the module was tried.
  bool tried() const { return tried_; }
  /// One line saying why the module cannot be used; empty when it can, or
  /// was not tried.
  const std::string& failure() const { return failure_; }
  /// A failure in use (the entry threw): the entry is no longer handed out,
  /// and `why` is kept and reported.
  void fail(std::string why);

  const std::string& name() const { return name_; }

 private:
  ModuleFolder folder_;
  std::string name_;
  std::function<void(std::string_view)> report_;
  bool tried_ = false;
  void* entry_ = nullptr;
  std::string failure_;
};

/// A module of kind `kind`: found, tried once, its failure kept.
template <typename Function>
class Module {
 public:
  Module(const ModuleKind<Function>& kind, ModuleFolder folder, std::function<void(std::string_view)> report = {})
      : loader_(std::move(folder), kind.name, std::move(report)) {}

  /// The entry, null when the module cannot be used.
  Function* get() { return reinterpret_cast<Function*>(loader_.entry()); }
  bool tried() const { return loader_.tried(); }
  const std::string& failure() const { return loader_.failure(); }
  void fail(std::string why) { loader_.fail(std::move(why)); }
  const std::string& name() const { return loader_.name(); }

 private:
  ModuleLoader loader_;
};

/// The entry of module `name` in `folder` (loaded if it is not yet), with
/// every check of ModuleLoader; null with `error` set to one line saying why
/// when it cannot be had.
void* load_module_entry(const std::filesystem::path& folder, std::string_view name, std::string& error);

}  // namespace kpg
