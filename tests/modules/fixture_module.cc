// Modules that must never be taken as the build's own, or that fail when
// used, built as the tests need them:
//   KPG_FIXTURE_PLANTED   a module from anywhere: no mark, no entry
//   KPG_FIXTURE_FOREIGN   a sixel.so of another build, marked as one
//   KPG_FIXTURE_THROWING  sixel.so and symbols.so of this build whose
//                         encoders throw, as one whose library fails
// Each writes its name to the file KPG_FIXTURE_MARK names as soon as it is
// loaded, so that a test can tell whether any of its code ever ran.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "host/terminal/picture_modules.h"

namespace {

__attribute__((constructor)) void tell_loaded() {
  if (const char* mark = std::getenv("KPG_FIXTURE_MARK")) {
    if (std::FILE* file = std::fopen(mark, "a")) {
      std::fputs(KPG_FIXTURE_NAME "\n", file);
      std::fclose(file);
    }
  }
}

[[maybe_unused]] void encode(const kpg::IndexedImage&, std::string& out) {
  out += "encoded";
  throw std::runtime_error("the encoder's library failed");
}

[[maybe_unused]] void draw(const kpg::IndexedImage&, const std::vector<kpg::SmallFeature>&, const kpg::CellBox&,
                           const kpg::PictureSettings&, std::string& out) {
  out += "drawn";
  throw std::runtime_error("the symbols' library failed");
}

}  // namespace

#if defined(KPG_FIXTURE_FOREIGN)
// What another build exports: the same layout under its own mark.
extern "C" __attribute__((visibility("default"), used)) const kpg::ModuleExport kpg_module_export __asm__(
    "kpg_module_0123456789abcdef") = {"sixel", reinterpret_cast<void*>(&encode)};
extern "C" __attribute__((section(".kpg_module"), used)) const char kpg_module_mark[] = "0123456789abcdef";
#elif defined(KPG_FIXTURE_THROWING_SIXEL)
#include "host/modules/module_export.h"
KPG_MODULE_EXPORT(kpg::kSixelModule, encode);
#elif defined(KPG_FIXTURE_THROWING_SYMBOLS)
#include "host/modules/module_export.h"
KPG_MODULE_EXPORT(kpg::kSymbolsModule, draw);
#endif
