// What the terminal can do, described once at start and read by everything
// that presents: the text colours and glyphs, the picture, the cursor and
// the keys.
//
// Made from the terminfo entry of TERM, the locale, the environment (which
// names a multiplexer, and hints at a pixel protocol and 24-bit colour
// through the names terminals give themselves there) and the terminal's own answers to the start-up
// queries. An answer is believed over a hint; the hints are what is left
// when the terminal answers nothing. Nothing else in the host looks at TERM
// or the environment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/terminal_answers.h"
#include "host/terminal/terminfo.h"

namespace kpg {

/// How pictures are sent: as text symbols, or as an image in one of the
/// pixel protocols.
enum class PictureProtocol { kSymbols, kSixel, kKitty, kIterm };
/// "symbols", "sixel", "kitty", "iTerm2".
std::string_view protocol_name(PictureProtocol protocol);

/// A terminal multiplexer between the program and the terminal.
enum class Multiplexer { kNone, kTmux, kScreen };
/// "none", "tmux", "screen".
std::string_view multiplexer_name(Multiplexer multiplexer);

struct TerminalDescription {
  // ---- What the picture needs ----
  PictureProtocol graphics = PictureProtocol::kSymbols;
  /// Colours of the terminfo entry, which text is drawn in (0: none).
  int colours = 0;
  /// The terminal takes 24-bit colour sequences (terminfo, COLORTERM, or
  /// the terminal's name), which a picture may use beyond `colours`.
  bool direct_colour = false;
  /// The locale's character set is UTF-8; else glyphs are ASCII.
  bool utf8 = false;
  /// One cell in pixels; 0 when unknown.
  int cell_width = 0;
  int cell_height = 0;
  Multiplexer multiplexer = Multiplexer::kNone;

  // ---- Keys and cursor ----
  /// The kitty keyboard protocol is offered.
  bool kitty_keyboard = false;
  /// With Num Lock on, the keypad can still be told from the main row:
  /// xterm, asked to leave its own Num Lock handling, sends the keypad's
  /// application keys (SS3 p to y) for its digits, where others send the
  /// digit the main row sends too. Only outside a multiplexer, which reads
  /// the keys itself; the host asks for it only where it knows Num Lock's
  /// state, which then makes of such a key a digit or an arrow.
  bool keypad_told_apart = false;
  /// Control strings (OSC, DCS) are understood or ignored, not printed:
  /// everywhere but the Linux console and screen.
  bool control_strings = true;
  /// Terminfo's sequences. The cursor shapes only for a terminal that told
  /// its shape (and so the shape to give back at the end: the entry's or
  /// DECSCUSR's where the entry lacks them); for the others they are empty,
  /// and the cursor's shape is left as the user has it.
  TerminalSequences sequences;
  /// The cursor's colour as the terminal told it, to be given back at the
  /// end, and the ending of an OSC that terminal parses (as it ended its
  /// answer); empty where it did not tell, and the colour is not touched.
  std::string cursor_colour;
  std::string string_end;
  /// Full-screen mode has a screen of its own, which the terminal's own
  /// comes back from: terminfo names one, and the terminal is not screen,
  /// whose alternate screen is off unless its settings turn it on.
  bool alternate_screen = true;

  // ---- What the user asked for ----
  /// The reading mode for screen readers (PARKGUIDE_SCREEN_READER set, and
  /// not to 0; --screen-reader sets it): the search writes only the parks
  /// it lists, the map carries a line of text, changed rows of the loading
  /// screen are written whole.
  bool reading_mode = false;

  // ---- For the debug log ----
  /// The terminal answered the device attributes query.
  bool answered = false;
  /// Its name and version, where it gave them.
  std::string version;
};

/// The multiplexer the environment (NAME=value strings) names: TMUX or TERM
/// tmux*, STY or TERM screen*.
Multiplexer multiplexer_of(const std::vector<std::string>& environment);

/// Whether control strings (DCS, APC) may be sent as queries: not through
/// screen (which takes them for its status line) nor to the Linux console
/// (which prints them).
bool may_ask_strings(const std::vector<std::string>& environment);

/// Whether the kitty graphics query may be sent, as far as the environment
/// tells: as control strings, and not inside tmux, which takes it for the
/// pane's title (neither multiplexer shows the pictures anyway).
bool may_ask_graphics(const std::vector<std::string>& environment);

/// The description from its sources. NO_COLOR (set, not empty) takes the
/// colours away, as from a terminal that has none. `pixels_width` x `pixels_height` is
/// the text area's size in pixels the tty reports (0 when it does not),
/// `columns` x `rows` its size in cells. Inside a multiplexer pictures are
/// symbols whatever is answered (neither passes pixel protocols through
/// reliably).
TerminalDescription describe_terminal(const Terminfo& terminfo, const std::vector<std::string>& environment,
                                      bool utf8, const TerminalAnswers& answers, int columns, int rows,
                                      int pixels_width = 0, int pixels_height = 0);

/// The description in one line, for the debug log.
std::string summary(const TerminalDescription& terminal);

/// Whether this process's locale (set from the environment) encodes
/// characters in UTF-8.
bool locale_is_utf8();

/// The value of `name` in `environment` (NAME=value strings); empty when
/// it is not set.
std::string environment_value(const std::vector<std::string>& environment, std::string_view name);

/// This process's environment, as NAME=value strings.
std::vector<std::string> process_environment();

}  // namespace kpg
