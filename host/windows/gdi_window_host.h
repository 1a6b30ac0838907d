// The host that presents the console in a window of its own on Windows,
// drawn with GDI from the same renderer as the Linux window and the page
// (host/pixels/): the adapter's picture scaled as a monitor shows it,
// keys from the keyboard messages by their scan codes, with the layout's
// characters, the lock states from the keyboard's own, the tones on the
// wave output. Alt+Enter toggles full screen; the window follows the
// monitor's DPI; closing it ends the run with status 0.
#pragma once

#include <memory>

#include "console/host.h"

namespace kpg {

/// Opens the window. Throws std::runtime_error when no window can be made.
std::unique_ptr<Host> make_gdi_window_host();

/// Asks Windows for the monitors' own pixels (per-monitor DPI awareness,
/// or the system's where that is missing), before any window is made.
void become_dpi_aware();

}  // namespace kpg
