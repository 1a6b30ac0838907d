// The queries sent to the terminal at start and its answers.
//
// A terminal answers queries by writing into its input, among the keys the
// user types. Each round of queries ends with the primary device
// attributes request, which every terminal answers and answers last, so
// that its answer ends the round. The first round holds only what every
// terminal parses (XTVERSION, the sizes, the device attributes); the
// second, what some print or act on wrongly (the kitty keyboard query, a
// control string, the cursor colour query), is sent only where the first
// round's answers tell a terminal of the kind that parses them. Reading
// the answers is a pure function of the bytes, so that a terminal
// answering nothing, part, late or garbage is a table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kpg {

/// What the terminal said about itself.
struct TerminalAnswers {
  /// The primary device attributes arrived (the end of the answers).
  bool device_attributes = false;
  /// Their first number: the class of terminal it says it is (1 or 6 a
  /// VT100 or VT102, 62 a VT220, 63 a VT320, 64 a VT420, 65 a VT500).
  int terminal_class = 0;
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
  /// The cursor's shape as the terminal has it (DECSCUSR's number 0..6,
  /// answer to the DECRQSS query of it); -1 when not told.
  int cursor_style = -1;
  /// The cursor's colour as the terminal gave it (answer to OSC 12 ?,
  /// "rgb:0000/0000/0000"), and how it ended that answer (BEL or ST), which
  /// is how it parses an OSC; empty when not told.
  std::string cursor_colour;
  std::string string_end;
  friend bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

/// The first round: XTVERSION, the cell and text-area size in pixels, and
/// the primary device attributes last.
std::string startup_queries();

/// The kitty graphics query. Sent only to a terminal that said it may
/// speak the protocol (may_show_kitty_graphics): the others do not all
/// know the APC string it is, and print it (urxvt) or take it for a title
/// (tmux).
std::string graphics_query();

/// Whether the first round's answers tell a terminal that parses the
/// second round's queries: one of a VT220's class or later (which brought
/// control strings) or one that told its version (XTVERSION's answer is a
/// control string). The VT100-class ones do not all: st takes the kitty
/// keyboard query for "restore the cursor", qterminal prints DECRQSS.
bool parses_later_queries(const TerminalAnswers& first);

/// Whether the terminal named itself (XTVERSION) as one that speaks kitty's
/// graphics protocol and so parses its query; false once the query was
/// answered already.
bool may_show_kitty_graphics(const TerminalAnswers& answers);

/// What the environment lets the terminal be asked at start.
struct QueryRounds {
  /// Control strings (DCS) may be sent: not to the Linux console nor
  /// through screen (may_ask_strings).
  bool strings = true;
  /// The kitty graphics query may be sent, to a terminal that names
  /// itself as one that parses it (may_ask_graphics).
  bool graphics = true;
};

/// The queries of the first round, sent at start.
std::string first_round(const QueryRounds& rounds);
/// The queries of the second round, from the first round's answers: where
/// the terminal parses them, the kitty keyboard query, and where strings
/// may be sent the cursor's shape (DECRQSS) and colour (OSC 12 ?) and, to
/// a terminal that named itself as one that speaks it, the kitty graphics
/// query; then the device attributes. Empty when there are none to send.
std::string second_round(const QueryRounds& rounds, const TerminalAnswers& first);

/// Takes answers from the front of `bytes` into `answers`, and the bytes
/// of anything else (keys typed meanwhile) into `other`, until the device
/// attributes arrive or the bytes end. Returns the bytes used: the rest,
/// unless `complete`, is the start of a sequence still arriving (or, after
/// the device attributes, not yet looked at). With `complete` a sequence
/// cut short goes to `other` as it is.
std::size_t read_answers(std::string_view bytes, bool complete, TerminalAnswers& answers, std::string& other);

}  // namespace kpg
