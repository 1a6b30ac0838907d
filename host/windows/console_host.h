// The host that presents the console on the Windows console, through its
// classic API: a screen buffer of the guide's own, cells with the PC's
// attributes, keys with their scan codes and lock states.
#pragma once

#include <memory>

#include "console/host.h"

namespace kpg {

/// Sets up the host on the process's console. Nothing on it changes until
/// the program first changes the display, which it then does on a screen
/// buffer of its own; destroying the host gives back the user's buffer,
/// its size, cursor and the console's title and modes as they were found.
/// Throws std::runtime_error when the process has no console.
std::unique_ptr<Host> make_console_host();

}  // namespace kpg
