/*
 * Runs the entries of the picture modules and turns their exceptions into a false return. A call
 * gets the entry from its module, lets it write to a string of its own under guarded(), and
 * appends that string to the caller's output only on success. The reporter handed to the modules
 * keeps a failure line in failures_ before passing it on.
 */
#include "host/terminal/picture_modules.h"

#include <exception>
#include <utility>

namespace kpg {
namespace {

/// Calls `draw`, which calls a module's entry; false, with `module` failed,
/// when the entry throws.
template <typename Function, typename Draw>
bool guarded(Module<Function>& module, Draw draw) {
  try {
    draw();
    return true;
  } catch (const std::exception& error) {
    module.fail("the module " + module.name() + ".so failed to draw: " + error.what());
  } catch (...) {
    module.fail("the module " + module.name() + ".so failed to draw");
  }
  return false;
}

}  // namespace

// The reporters hold `this` and append to failures_, so failures_ must stay declared before the
// modules: it then exists before they are built and outlives them.
PictureModules::PictureModules(ModuleFolder folder, std::function<void(std::string_view)> report)
    : symbols_(kSymbolsModule, folder, reporter(report)),
      sixel_(kSixelModule, folder, reporter(report)),
      png_(kPngModule, folder, reporter(report)) {}

std::function<void(std::string_view)> PictureModules::reporter(std::function<void(std::string_view)> report) {
  return [this, report = std::move(report)](std::string_view line) {
    failures_.emplace_back(line);
    if (report) report(line);
  };
}

bool PictureModules::draw_symbols(const IndexedImage& image, const std::vector<SmallFeature>& features,
                                  const CellBox& box, const PictureSettings& settings, std::string& out) {
  SymbolsEntry* entry = symbols_.get();
  if (entry == nullptr) return false;
  // An entry may throw halfway through its output; the part written stays in `drawn`, and `out` is
  // as it was.
  std::string drawn;
  if (!guarded(symbols_, [&] { entry(image, features, box, settings, drawn); })) return false;
  out += drawn;
  return true;
}

bool PictureModules::encode(Module<ImageEntry>& module, const IndexedImage& image, std::string& out) {
  ImageEntry* entry = module.get();
  if (entry == nullptr) return false;
  std::string encoded;
  if (!guarded(module, [&] { entry(image, encoded); })) return false;
  out += encoded;
  return true;
}

}  // namespace kpg
