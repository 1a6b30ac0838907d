// The host that presents the console on a real terminal through ncursesw.
#pragma once

#include <memory>

#include "console/host.h"

namespace kpg {

/// Sets up the terminal host on standard input and output. The terminal
/// is not switched to full-screen mode until the program first changes the
/// display; destroying the host leaves the terminal as it was found.
/// Throws std::runtime_error when standard input or output is no terminal.
std::unique_ptr<Host> make_terminal_host();

/// The same on the terminal under other descriptors (one side of a
/// pseudo-terminal, for benchmarks): keys read from `input`, output and
/// the size from `output`.
std::unique_ptr<Host> make_terminal_host(int input, int output);

}  // namespace kpg
