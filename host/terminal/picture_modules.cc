/*
 * Finds each encoder through one shared lookup, which caches the outcome in the encoder's slot,
 * and casts the untyped address to the entry's signature.
 */
#include "host/terminal/picture_modules.h"

#include "host/modules/module.h"

namespace kpg {

SymbolsEntry* PictureModules::symbols() {
  return reinterpret_cast<SymbolsEntry*>(find(symbols_, kSymbolsModule, kSymbolsModuleEntry));
}

ImageEntry* PictureModules::sixel() {
  return reinterpret_cast<ImageEntry*>(find(sixel_, kSixelModule, kSixelModuleEntry));
}

ImageEntry* PictureModules::png() { return reinterpret_cast<ImageEntry*>(find(png_, kPngModule, kPngModuleEntry)); }

void* PictureModules::find(Slot& slot, std::string_view name, const char* entry_name) {
  if (slot.tried) return slot.entry;
  // Marked before loading, so that a failed module is neither tried again nor listed twice in the
  // failures.
  slot.tried = true;
  std::string error;
  slot.entry = module_entry(folder_, name, entry_name, error);
  if (slot.entry == nullptr) failures_.push_back(std::move(error));
  return slot.entry;
}

}  // namespace kpg
