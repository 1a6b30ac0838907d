/*
 * Loads the terminfo entry for TERM, copies the wanted capabilities into strings and numbers of
 * its own, then frees the entry.
 */
#include "host/terminal/terminfo.h"

// term.h defines a macro for every capability name (columns, lines, bell,
// ...); it stays in this file alone.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include <algorithm>

namespace kpg {
namespace {

// tigetstr returns null for an absent capability and (char*)-1 for a name that is no string
// capability; both become empty.
std::string string_capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

std::string with_parameter(const std::string& format, int parameter) {
  if (format.empty()) return {};
  const char* value = tiparm(format.c_str(), parameter);
  return value ? value : "";
}

}  // namespace

std::optional<Terminfo> read_terminfo(int output) {
  int error = 0;
  // With an error pointer given, setupterm returns on failure instead of printing a message and
  // exiting.
  if (setupterm(nullptr, output, &error) != OK) return std::nullopt;
  Terminfo entry;
  // tigetnum is negative without a usable number (-1 when absent), which becomes 0.
  entry.colours = std::max(tigetnum("colors"), 0);
  entry.cursor_addressing = !string_capability("cup").empty();
  entry.alternate_screen = !string_capability("smcup").empty();
  entry.sequences.keypad_on = string_capability("smkx");
  entry.sequences.keypad_off = string_capability("rmkx");
  const std::string shape = string_capability("Ss");
  entry.sequences.cursor_block = with_parameter(shape, 1);
  entry.sequences.cursor_underline = with_parameter(shape, 3);
  entry.sequences.cursor_default = with_parameter(shape, 0);
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) entry.sequences.full_screen_off += string_capability(name);
  for (const char* name : {"sgr0", "clear"}) entry.sequences.blank_screen += string_capability(name);
  // Comes last: the lookups above read cur_term.
  del_curterm(cur_term);
  return entry;
}

}  // namespace kpg
