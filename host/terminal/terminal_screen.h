// The console's visible page on a terminal in full-screen mode, through
// ncursesw.
//
// The screen keeps a copy of the last view it was given (the frame) and of
// what it last drew, so that a present touches only the cells that changed
// and ncurses sends only the differences, while a resize, a return from
// Ctrl+Z or from the graphics mode can draw everything again from the
// frame. Text goes to the top-left corner; the rest of the terminal is
// black like the PC screen around it. The graphics mode's picture is bytes
// ncurses knows nothing about, written straight to the terminal after its
// update; the text drawn after it starts from a cleared screen.
//
// For screen readers and braille, which follow the terminal's cursor and
// read what was written last: the cursor, hidden or not, ends every frame
// where the console's stands, and in a frame that draws the list's
// pointer the pointed name is written again last, so that it is what was
// said. In the reading mode (TerminalDescription::reading_mode) the
// search's working row is not written, the map carries its line of words
// under the picture and the loading screen's changed rows go out whole.
#pragma once

#include <array>
#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/host.h"
#include "console/shown_screen.h"
#include "host/terminal/colours.h"
#include "host/terminal/terminal_description.h"
#include "host/terminal/tty.h"

// ncurses' SCREEN, without its macros.
struct screen;

namespace kpg {

class PictureModules;
class TerminalPicture;

/// How the terminal shows the console's cursor.
enum class CursorLook { kHidden, kUnderline, kBlock };

/// The look of `cursor` on a page of `rows` rows (a cell has 16 scan lines
/// at 25 rows, 8 at 43).
CursorLook cursor_look(const DisplayView::Cursor& cursor, int rows);

class TerminalScreen {
 public:
  /// Starts full-screen mode on `tty` (which must outlive the screen) for
  /// the terminal described: colours, no echo, raw input, input left to
  /// the host; glyphs through Unicode on a UTF-8 terminal, else ASCII
  /// look-alikes. Pictures are drawn with the encoders of `pictures`.
  TerminalScreen(const Tty& tty, const TerminalDescription& terminal, std::shared_ptr<PictureModules> pictures);
  /// Ends full-screen mode: the terminal's own screen and cursor are back.
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  /// Draws `view`, keeping a copy of it. Only what changed since the last
  /// draw is touched. A terminal smaller than the view shows a notice
  /// instead, until resize() finds it large enough.
  void show(const DisplayView& view);
  /// The terminal's size changed (or may have): when it differs from the
  /// size last drawn for, ncurses is told and the frame (or the notice) is
  /// drawn in full; the same size again draws nothing.
  void resize(TerminalSize size);
  /// Draws the frame in full at `size`, whatever the terminal shows now
  /// (back from a stop, where the shell wrote over it).
  void redraw(TerminalSize size);
  /// Leaves full-screen mode for a while (Ctrl+Z); redraw() comes back.
  void leave();
  /// The terminal's bell.
  void beep();
  /// The terminal was described again (its answers came late): the modes
  /// it now offers are switched on, and a picture is drawn anew.
  void describe(const TerminalDescription& terminal);
  /// The full screen shows, with its modes on (see update()).
  bool showing() const { return modes_on_; }
  /// While `hold` is set, the cursor is hidden when a screen hides it but
  /// never shown: the sequences that show it (the normal and very-visible
  /// cursor, a shape) change the blinking and shape that the terminal is
  /// still to tell, which would then tell the guide's own and have it
  /// written back at the end. Let go, the cursor takes the last look asked.
  void hold_cursor(bool hold);
  /// Whether the cursor has been shown (a sequence that may change its
  /// blinking or shape written) since the screen was made.
  bool cursor_shown() const { return cursor_shown_; }

  /// The size the screen was last drawn for.
  TerminalSize size() const { return size_; }
  /// Whether the "too small" notice covers the terminal.
  bool notice_shown() const { return notice_drawn_; }

  /// Ends full-screen mode from a std::terminate handler.
  static void emergency_leave();

  /// The notice shown while the terminal is too small for `columns` x `rows`.
  static std::string notice_text(int columns, int rows);

 private:
  struct Style {
    unsigned attributes = 0;  ///< ncurses attr_t bits
    short pair = 0;
  };

  /// Takes `size` as the terminal's; whether it differs from the last.
  bool take_size(TerminalSize size);
  void draw(bool full);
  void draw_text(bool full);
  void draw_picture(bool full);
  void draw_notice();
  void put_cell(int row, int column, TextCell cell);
  /// The glyph the terminal shows for a character: UTF-8, or ASCII.
  std::string glyph(std::uint8_t character) const;
  /// Writes `length` cells of the frame from `row`, `column` (1-based) once
  /// more, straight to the terminal after ncurses' update, and puts the
  /// cursor back at their start, where ncurses left it. What is seen stays.
  void write_again(int row, int column, int length);
  /// The line of words the map carries in the reading mode, on `row` (1-based).
  void draw_words_line(int row);
  void set_cursor(const DisplayView::Cursor& cursor, int rows);
  /// ncurses' update, then the modes the terminal is in while the screen
  /// shows (application keypad, kitty keys) and the cursor's shape.
  void update();
  /// What puts those modes back (on the full screen, where kitty keeps its
  /// keyboard flags).
  std::string modes_off() const;
  /// What puts the terminal's own look back after the end of full-screen
  /// mode: the cursor's colour and shape, and where full-screen mode had no
  /// screen of its own, the screen cleared in the terminal's colours.
  std::string cursor_off() const;
  void leave_modes();
  /// The modes off, ncurses' end, then the cursor as it was.
  void end_full_screen();
  /// Tells the emergency endings (a quit signal while busy, std::terminate)
  /// what puts the terminal back now.
  void set_emergency();
  bool fits() const;
  const Style& style(std::uint8_t attribute);
  short pair(int foreground, int background);

  const Tty& tty_;
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  /// Closed when the screen goes, after ncurses let go of them, or when the
  /// constructor throws.
  std::unique_ptr<std::FILE, FileCloser> out_;
  std::unique_ptr<std::FILE, FileCloser> in_;
  screen* screen_ = nullptr;
  TerminalDescription terminal_;
  ColourDepth depth_ = ColourDepth::kNone;
  std::array<std::optional<Style>, 256> styles_{};
  std::map<std::pair<int, int>, short> pairs_;
  int next_pair_ = 1;
  int cursor_mode_ = -1;  ///< what curs_set was last given
  bool modes_on_ = false;
  CursorLook wanted_look_ = CursorLook::kUnderline;  ///< the last visible look asked for
  CursorLook sent_look_ = CursorLook::kHidden;       ///< the shape sent (kHidden: none yet)
  bool shape_sent_ = false;
  bool cursor_held_ = false;
  bool cursor_shown_ = false;
  /// The cursor last asked for (set_cursor), taken again when the hold ends.
  std::optional<std::pair<DisplayView::Cursor, int>> asked_cursor_;

  TerminalSize size_;
  /// The last view shown, as a value.
  ShownScreen frame_;
  /// The console's graphics screen while the frame is in kGraphicsMode, kept as
  /// the host interface allows: a resize during a wait draws the picture
  /// again from it.
  const GraphicsScreen* graphics_ = nullptr;
  /// The last text size shown; the picture fills that much of the terminal.
  int text_columns_ = 80;
  int text_rows_ = 25;
  /// What the terminal shows: the text cells drawn (empty when it shows
  /// something else), the picture, or the notice.
  std::vector<TextCell> drawn_;
  /// Scratch of draw_text, kept to spare allocations: the cells to send and
  /// the look of the next character after each.
  std::vector<std::size_t> changed_;
  std::vector<std::uint8_t> next_look_;
  int drawn_columns_ = 0;
  bool picture_drawn_ = false;
  /// The reading mode's words line, as written under the picture.
  std::string words_drawn_;
  bool notice_drawn_ = false;
  std::shared_ptr<PictureModules> pictures_;
  std::unique_ptr<TerminalPicture> picture_;
};

}  // namespace kpg
