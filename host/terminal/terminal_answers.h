// The queries sent to the terminal at start and its answers.
//
// A terminal answers queries by writing into its input, among the keys the
// user types. The start-up queries end with the primary device attributes
// request, which every terminal answers and answers last, so that its
// answer ends the wait; a terminal that answers nothing is waited for a
// bounded time. Reading the answers is a pure function of the bytes, so
// that a terminal answering nothing, part, late or garbage is a table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kpg {

/// What the terminal said about itself.
struct TerminalAnswers {
  /// The primary device attributes arrived (the end of the answers).
  bool device_attributes = false;
  /// Attribute 4 among them: sixel graphics.
  bool sixel = false;
  /// The kitty graphics query was answered OK.
  bool kitty_graphics = false;
  /// The kitty keyboard query was answered (with the flags now in force).
  bool kitty_keyboard = false;
  /// The name and version the terminal gives (XTVERSION), if any.
  std::string version;
  /// One cell in pixels (answer to CSI 16 t); 0 when not told.
  int cell_width = 0;
  int cell_height = 0;
  /// The text area in pixels (answer to CSI 14 t); 0 when not told.
  int area_width = 0;
  int area_height = 0;
  friend bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

/// The start-up queries: the kitty graphics query (unless `graphics_query`
/// is false: screen takes it for a status line of its own, the Linux
/// console prints it), the kitty keyboard query, XTVERSION, the cell and
/// text-area size in pixels, and the primary device attributes last.
std::string startup_queries(bool graphics_query);

/// Takes answers from the front of `bytes` into `answers`, and the bytes
/// of anything else (keys typed meanwhile) into `other`, until the device
/// attributes arrive or the bytes end. Returns the bytes used: the rest,
/// unless `complete`, is the start of a sequence still arriving (or, after
/// the device attributes, not yet looked at). With `complete` a sequence
/// cut short goes to `other` as it is.
std::size_t read_answers(std::string_view bytes, bool complete, TerminalAnswers& answers, std::string& other);

}  // namespace kpg
