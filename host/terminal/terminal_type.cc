#include "host/terminal/terminal_type.h"

// term.h defines a macro for every capability name (columns, lines, bell,
// ...); it stays in this file alone.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace kpg {

bool terminal_type_known(int output) {
  int error = 0;
  if (setupterm(nullptr, output, &error) != OK) return false;
  del_curterm(cur_term);
  return true;
}

}  // namespace kpg
