// Whether the terminal description ncurses needs is there.
#pragma once

namespace kpg {

/// True when the terminal type in TERM has a terminfo entry, checked
/// without writing anything to `output`, so that a host can refuse to start
/// before the terminal is touched.
bool terminal_type_known(int output);

}  // namespace kpg
