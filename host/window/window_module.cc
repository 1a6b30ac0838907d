// The window module's entry; built into window.so only.
#include "host/window/window_module.h"

#include "host/modules/module_export.h"
#include "host/window/window_host.h"

namespace kpg {
namespace {

Host* make_host() { return make_window_host().release(); }

}  // namespace
}  // namespace kpg

KPG_MODULE_EXPORT(kpg::kWindowModule, kpg::make_host);
