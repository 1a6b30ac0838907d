// The console: text screen, graphics screen, keyboard, tones, pauses, the
// data-file channel and the end of the run, for one run of the program.
//
// One Console per run, no globals, so every test starts fresh. It reaches
// the outside world only through its Host. All operations follow the PC
// text console the guide was made for: rows and columns are 1-based, a
// failing operation raises a ProgramError and changes nothing. Output is
// kept in the model and presented when the program is about to wait.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "console/display_view.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "datafile/field_reader.h"
#include "graphics/graphics_screen.h"

namespace kpg {

// The console reaches its host only through a reference, so the screens
// that include this header never compile against the host interface.
class Host;
struct HostEvent;

/// Length of one clock tick of the pause (18.2 a second), and of one unit
/// of a tone (2048 / 1,193,182 s).
Micros ticks_to_micros(std::int64_t ticks);
Micros tone_units_to_micros(std::int64_t units);
/// Tone length in units for a length in ticks: L = ticks * 22 rounded half
/// to even (at most 65535), units = L + L / 2 (at most 65535).
std::int64_t tone_units(double ticks);
/// Clock ticks of sleep_seconds(s): 18.2 * s rounded; 0 when there is no
/// limit (s <= 0 or s >= 131072).
std::int64_t pause_ticks(std::int32_t seconds);
/// Decimal text with a leading blank for n >= 0 (" 84"), "-" otherwise.
std::string number_to_text(std::int16_t n);
/// Rounds half to even, as every conversion of the program does.
double round_half_even(double value);

class Console {
 public:
  /// Data files are opened in `data_folder`.
  explicit Console(Host& host, std::filesystem::path data_folder = ".");
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Display ---------------------------------------------------------
  // The operations that can fail take the place of their call, which the
  // fatal report names.
  /// 80 x 25 always; 80 x 43 when the host can show it, else error 5.
  /// A real change clears all pages, pages 0/0, cursors home, the
  /// underline shape stored; colours and the visible flag kept.
  void set_text_size(int columns, int rows, SourcePlace where = SourcePlace::here());
  /// Modes 0 (text) and 13 (graphics); a change resets colours, pages,
  /// cursors and the cursor shape. Leaving 13 gives text at 40 x 25.
  void set_screen_mode(ScreenMode mode, SourcePlace where = SourcePlace::here());
  void set_screen_mode(ScreenMode mode, int active, int visible, SourcePlace where = SourcePlace::here());
  /// Pages within the size's count (else error 5); a change resets the
  /// colours to 7 on 0 and resumes the new active page's own cursor.
  void set_pages(int active, int visible, SourcePlace where = SourcePlace::here());
  void set_pages(int active, SourcePlace where = SourcePlace::here()) { set_pages(active, active, where); }
  void clear_screen();
  /// Foreground 0..31 (16 and more blink), background 0..15 (used as 0..7);
  /// in the graphics mode the foreground is an attribute 0..255 and a
  /// background is error 5.
  void set_color(int foreground, SourcePlace where = SourcePlace::here());
  void set_color(int foreground, int background, SourcePlace where = SourcePlace::here());
  /// Row within the window (1..rows-1) or exactly the last row; column
  /// 1..80; anything else is error 5. One argument keeps the column,
  /// pending wrap included.
  void move_cursor(int row, SourcePlace where = SourcePlace::here());
  void move_cursor(int row, int column, SourcePlace where = SourcePlace::here());
  /// Cursor invisible and its stored shape 31/31.
  void hide_cursor();
  void print_text(std::string_view text);
  void print_line(std::string_view text);
  int cursor_row() const;
  /// Tells what the active page (or the graphics screen) shows, for the
  /// hosts that say it in words; it holds until that page is cleared or
  /// the display changes. A screen gives it once it is drawn.
  void set_screen_role(ScreenRole role);
  /// The role of what the display shows.
  const ScreenRole& screen_role() const;

  // --- Keyboard ----------------------------------------------------------
  /// One key text from the queue, or empty at once.
  std::string poll_key();
  std::string wait_key();
  void flush_keyboard();
  std::uint8_t get_shift_flags() const { return keyboard_.shift_flags(); }
  void set_shift_flags(std::uint8_t flags) { keyboard_.set_shift_flags(flags); }

  // --- Sound and time ------------------------------------------------------
  /// Waits for the tone before to end (at most one unit left), then starts
  /// this one and returns while it sounds. Ticks 0 stops any tone.
  void play_tone(int frequency, float ticks, SourcePlace where = SourcePlace::here());
  /// Waits for a sounding tone to end, then rings the standard bell.
  void ring_bell();
  /// Pauses 18.2 * s ticks, ended early by any key press after the call
  /// began (Shift alone too); the key stays in the queue.
  void sleep_seconds(std::int32_t seconds);
  /// A short pause on the host clock; keys pressed during it are queued.
  void pause(Micros length);

  /// Closes every file, puts the display back as found, ends the run with
  /// status 0 (by throwing ProgramEnd, which run_program hands to main).
  [[noreturn]] void end_program();

  // --- Errors --------------------------------------------------------------
  /// The application's nearest line label before the code now running; the
  /// fatal report names it.
  void set_line_label(int label) { line_label_ = label; }
  /// The program's module name, which the fatal report names; the program
  /// gives it before anything can fail.
  void set_module_name(std::string_view name) { module_name_ = name; }
  /// The fatal error report: writes the error line and "Hit any key to
  /// return to system", takes a key, restores the display and ends the run
  /// with a non-zero status; the line goes to standard error as well.
  [[noreturn]] void fatal_error_report(const ProgramError& error);
  /// Ctrl+Break in the line editor: "*Break*" and the same ending.
  [[noreturn]] void break_program();

  // --- Parts the other layers work with -------------------------------
  // The application reads files through the data-file channel and draws on
  // the graphics screen directly: the console owns both and presents what
  // they hold.
  FieldReader& files() { return files_; }
  GraphicsScreen& graphics() { return graphics_; }
  const GraphicsScreen& graphics() const { return graphics_; }
  const std::filesystem::path& data_folder() const { return data_folder_; }
  const TextScreen& text() const { return text_; }
  ScreenMode mode() const { return mode_; }
  int foreground() const { return foreground_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_start_line() const { return cursor_start_; }
  int cursor_stop_line() const { return cursor_stop_; }

  /// The active page's cursor.
  TextCursor cursor() const { return text_.active().cursor; }

  /// The view a host is shown now.
  DisplayView view() const;
  /// Shows the display now, when anything changed since it was last shown.
  /// Output otherwise shows when the program waits; a screen that changes
  /// while the program works without waiting (reading a file) calls this.
  void present();

 private:
  // For the line editor behind input_number (console/number_entry.cc)
  // alone, which works below the rules the application is held to: the
  // next queue entry (Ctrl+Break included), waiting for one; printing
  // without the fit rule; the cursor anywhere, pending-wrap column
  // included; the cursor shown with a given shape whatever the visible
  // flag (nullopt: as the flag says).
  friend class LineEditor;
  QueuedKey wait_entry();
  void put_text(std::string_view text);
  struct CursorShape {
    int start_line;
    int stop_line;
  };
  void force_cursor(std::optional<CursorShape> shape);
  void move_cursor_to(TextCursor position);

  void take_arrived_keys();
  /// Waits until `deadline`, queueing keys; with `stop_on_key`, returns
  /// early (true) at the first key press.
  bool wait_until(Micros deadline, bool stop_on_key);
  /// Waits until `slack` before the end of the tone sounding; whether it
  /// waited (a tone was still sounding).
  bool wait_tone_end(Micros slack);
  void handle(const HostEvent& event);
  void bell_now();
  void enter_text_mode(int columns, int rows);
  void reset_colours();
  void teletype(std::string_view text);
  /// The role of the screen the report is written on.
  void set_shown_role(ScreenRole role);
  [[noreturn]] void end_with_report(const std::string& line, int status, int error);
  void restore_display();

  Host& host_;
  std::filesystem::path data_folder_;
  TextScreen text_;
  GraphicsScreen graphics_;
  Keyboard keyboard_;
  FieldReader files_;
  ScreenMode mode_ = kTextMode;
  int foreground_ = 7;
  int background_ = 0;
  bool cursor_visible_ = true;
  int cursor_start_ = 7;
  int cursor_stop_ = 7;
  std::optional<CursorShape> forced_cursor_;
  ScreenRole graphics_role_;  ///< the graphics screen's; the text pages keep their own
  /// True until the program first changes the display's size or mode:
  /// until then output goes to the screen as the program found it.
  bool as_found_ = true;
  bool can_show_43_rows_ = false;
  Micros tone_end_{0};
  int line_label_ = 0;
  std::string module_name_;
  std::uint64_t presented_generation_ = ~std::uint64_t{0};
  std::uint64_t settings_generation_ = 0;
};

}  // namespace kpg
