// The module's side of module.h, included by each module's entry file and
// nothing else (the program never needs the build's mark in a header).
//
//   KPG_MODULE_EXPORT(kWindowModule, make_window);
//
// exports the module's one symbol, named after this build's mark, whose
// entry is `function`, checked against the kind's Function type, and puts
// the mark in a section of its own, where the loader reads it from the file
// before loading it.
#pragma once

#include <type_traits>

#include "host/modules/module.h"
#include "module_build.h"

#define KPG_MODULE_SYMBOL "kpg_module_" KPG_MODULE_BUILD

#define KPG_MODULE_EXPORT(kind, function)                                                                         \
  extern "C" __attribute__((visibility("default"), used)) const ::kpg::ModuleExport kpg_module_export __asm__(  \
      KPG_MODULE_SYMBOL) = {                                                                                     \
      (kind).name.data(),                                                                                        \
      reinterpret_cast<void*>(static_cast<std::remove_cvref_t<decltype(kind)>::Function*>(&(function)))};       \
  extern "C" __attribute__((section(".kpg_module"), used)) const char kpg_module_mark[] = KPG_MODULE_BUILD
