// The window module's entry; built into window.so only.
#include "host/window/window_module.h"

#include "host/window/window_host.h"

extern "C" __attribute__((visibility("default"))) kpg::Host* kpg_window_module_host() {
  return kpg::make_window_host().release();
}
