/*
 * Turns a program's display, keyboard, sound and timing calls into changes of a text or graphics
 * screen held in memory and into calls on the Host. Changes raise a generation number, and
 * present() hands the host a view only when that number has moved; the methods that block call
 * present() first, so the user sees the latest state meanwhile. Events from the host pass through
 * handle(), which queues keys and throws ProgramEnd on a quit, so a method that waits may leave by
 * that exception. While as_found_ holds, present() does nothing and printed text goes straight to
 * the host.
 */
#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "console/host.h"
#include "console/teletype_page.h"

namespace kpg {

// 182 ticks are exactly 10 seconds, so integers suffice; the fraction is dropped: 55 ticks give
// 3,021,978 microseconds.
Micros ticks_to_micros(std::int64_t ticks) { return Micros(ticks * 10'000'000 / 182); }
// One unit is 2048 periods of a 1,193,182 Hz clock, about 1.716 ms.
Micros tone_units_to_micros(std::int64_t units) { return Micros(units * 2'048'000'000LL / 1'193'182); }

// Relies on the default floating-point rounding mode, in which 2.5 becomes 2 and 3.5 becomes 4.
double round_half_even(double value) { return std::nearbyint(value); }

// Takes 22 units to a tick and adds half as much again, capped before and after: 1 tick gives 22 +
// 11 = 33 units, 2000 ticks give 44000 + 22000, cut to 65535.
std::int64_t tone_units(double ticks) {
  auto length = std::min<std::int64_t>(static_cast<std::int64_t>(round_half_even(ticks * 22)), 65535);
  return std::min<std::int64_t>(length + length / 2, 65535);
}

// Rounds 18.2 ticks a second to the nearest tick in integers: 3 seconds (54.6) give 54 + 0 + 1 =
// 55. The 0 for seconds outside 1 to 131071 is no short pause: sleep_seconds() then waits for a
// key without limit.
std::int64_t pause_ticks(std::int32_t seconds) {
  if (seconds <= 0 || seconds >= 131072) return 0;
  std::int64_t s = seconds;
  return 18 * s + s / 5 + (s % 5 >= 3 ? 1 : 0);
}

// A number without a minus sign gets a space in its place: 7 becomes " 7", -7 stays "-7".
std::string number_to_text(std::int16_t n) {
  std::string text = std::to_string(n);
  if (n >= 0) text.insert(text.begin(), ' ');
  return text;
}

// files_ reads the member because the parameter has been moved from, so data_folder_ must stay
// declared ahead of files_ in the class.
Console::Console(Host& host, std::filesystem::path data_folder)
    : host_(host),
      data_folder_(std::move(data_folder)),
      keyboard_(host.initial_lock_flags()),
      files_(data_folder_) {}

Console::~Console() = default;

// --- Display -------------------------------------------------------------

void Console::set_text_size(int columns, int rows, SourcePlace where) {
  if (columns != 80 || (rows != 25 && rows != 43)) raise_error(kIllegalFunctionCall, where);
  // Asking for the size already in use leaves the pages and their text alone.
  if (mode_ == kTextMode && columns == text_.columns() && rows == text_.rows()) return;
  // Once the display has shown 43 rows it can again: a terminal that has
  // shrunk since is the host's to deal with, not a failure of the program.
  if (rows == 43 && !can_show_43_rows_) {
    if (!host_.can_show_text(columns, rows)) raise_error(kIllegalFunctionCall, where);
    can_show_43_rows_ = true;
  }
  if (mode_ != kTextMode) {
    mode_ = kTextMode;
    reset_colours();
  }
  enter_text_mode(columns, rows);
}

// Leaves cursor_visible_ as it is, so a hidden cursor stays hidden across a change of size.
// Clearing as_found_ is what lets present() start drawing.
void Console::enter_text_mode(int columns, int rows) {
  text_.reset(columns, rows);
  cursor_start_ = cursor_stop_ = 7;
  as_found_ = false;
  ++settings_generation_;
}

// Chooses by mode_, so callers that change the mode must set it first.
void Console::reset_colours() {
  foreground_ = mode_ == kGraphicsMode ? 15 : 7;
  background_ = 0;
  text_.set_attribute(0x07);
}

// Keeps the current pages when the mode stays, which makes repeating a mode harmless; a change of
// mode starts on page 0.
void Console::set_screen_mode(ScreenMode mode, SourcePlace where) {
  int pages_now = mode_ == kTextMode ? text_.active_page() : 0;
  int visible_now = mode_ == kTextMode ? text_.visible_page() : 0;
  if (mode != mode_) pages_now = visible_now = 0;
  set_screen_mode(mode, pages_now, visible_now, where);
}

void Console::set_screen_mode(ScreenMode mode, int active, int visible, SourcePlace where) {
  if (mode != kTextMode && mode != kGraphicsMode) raise_error(kIllegalFunctionCall, where);
  // Coming from graphics, the count is that of 25 rows, since text returns as 40 x 25 and not at
  // its earlier size.
  int page_count = mode == kGraphicsMode ? 1 : mode_ == kGraphicsMode ? TextScreen::pages_for(25) : text_.page_count();
  if (active < 0 || active >= page_count || visible < 0 || visible >= page_count) raise_error(kIllegalFunctionCall, where);
  if (mode == mode_) {
    if (mode == kGraphicsMode || (active == text_.active_page() && visible == text_.visible_page())) return;
    text_.select_pages(active, visible);
    reset_colours();
    return;
  }
  // Asked before anything is changed, so a refusal leaves the old mode and its contents intact.
  if (mode == kGraphicsMode && !host_.can_show_graphics()) raise_error(kIllegalFunctionCall, where);
  mode_ = mode;
  if (mode == kGraphicsMode) {
    graphics_.reset();
    graphics_role_ = {};
    text_.reset(40, 25);  // the text pages' contents are lost with the mode
    as_found_ = false;
    cursor_start_ = cursor_stop_ = 7;
    ++settings_generation_;
  } else {
    // Back from the graphics mode, text comes back at the width of its grid.
    enter_text_mode(40, 25);
    text_.select_pages(active, visible);
  }
  reset_colours();
}

void Console::set_pages(int active, int visible, SourcePlace where) {
  if (mode_ == kGraphicsMode) {
    if (active != 0 || visible != 0) raise_error(kIllegalFunctionCall, where);
    return;
  }
  set_screen_mode(kTextMode, active, visible, where);
}

void Console::clear_screen() {
  if (mode_ == kGraphicsMode) {
    for (int y = 0; y < GraphicsScreen::kHeight; ++y)
      for (int x = 0; x < GraphicsScreen::kWidth; ++x) graphics_.set_pixel(x, y, 0);
    graphics_.move_text_cursor(1, 1);
    if (graphics_role_.kind != ScreenRole::kNone) {
      graphics_role_ = {};
      ++settings_generation_;
    }
    return;
  }
  text_.clear();
}

// Marks the page being written, which may be hidden; its role counts for the display once that
// page is visible. An equal role leaves the generation alone and so causes no redraw.
void Console::set_screen_role(ScreenRole role) {
  ScreenRole& held = mode_ == kGraphicsMode ? graphics_role_ : text_.active().role;
  if (held == role) return;
  held = std::move(role);
  ++settings_generation_;
}

// Marks the page on display, where teletype() writes, even when the program is writing to another
// one.
void Console::set_shown_role(ScreenRole role) {
  ScreenRole& held = mode_ == kGraphicsMode ? graphics_role_ : text_.page(text_.visible_page()).role;
  if (held == role) return;
  held = std::move(role);
  ++settings_generation_;
}

const ScreenRole& Console::screen_role() const {
  return mode_ == kGraphicsMode ? graphics_role_ : text_.visible().role;
}

void Console::set_color(int foreground, SourcePlace where) {
  if (mode_ == kGraphicsMode) {
    // Called first, so that foreground_ keeps its old value if this raises an error.
    graphics_.set_color(foreground, where);
    foreground_ = foreground;
    return;
  }
  set_color(foreground, background_, where);
}

void Console::set_color(int foreground, int background, SourcePlace where) {
  if (mode_ == kGraphicsMode || foreground < 0 || foreground > 31 || background < 0 || background > 15)
    raise_error(kIllegalFunctionCall, where);
  foreground_ = foreground;
  background_ = background;
  // Foregrounds 16 to 31 are colours 0 to 15 with the blink bit, and backgrounds 8 to 15 fold onto
  // 0 to 7: foreground 30 on background 9 gives 14 + 16 + 128 = 158.
  int attribute = (foreground & 15) + 16 * (background & 7) + (foreground >= 16 ? 128 : 0);
  text_.set_attribute(static_cast<std::uint8_t>(attribute));
}

void Console::move_cursor(int row, SourcePlace where) {
  if (mode_ == kGraphicsMode) {
    move_cursor(row, graphics_.text_column(), where);
    return;
  }
  // Rows run from 1 up to and including the last one; the column is kept.
  if (row < 1 || row > 255 || (row >= text_.rows() && row != text_.rows())) raise_error(kIllegalFunctionCall, where);
  TextCursor position = text_.active().cursor;
  position.row = row;
  move_cursor_to(position);
}

void Console::move_cursor(int row, int column, SourcePlace where) {
  if (mode_ == kGraphicsMode) {
    if (row < 1 || row > GraphicsScreen::kTextRows || column < 1 || column > GraphicsScreen::kTextColumns)
      raise_error(kIllegalFunctionCall, where);
    graphics_.move_text_cursor(row, column);
    return;
  }
  if (row < 1 || row > 255 || (row >= text_.rows() && row != text_.rows()) || column < 1 || column > text_.columns())
    raise_error(kIllegalFunctionCall, where);
  move_cursor_to({row, column});
}

void Console::move_cursor_to(TextCursor position) {
  text_.active().cursor = position;
  text_.touch();
}

void Console::hide_cursor() {
  cursor_visible_ = false;
  cursor_start_ = cursor_stop_ = 31;
  ++settings_generation_;
}

void Console::print_text(std::string_view text) {
  if (mode_ == kGraphicsMode) {
    graphics_.print_text(text);
    return;
  }
  // The text also goes into the page below, so the page and its cursor keep up with what the host
  // was given.
  if (as_found_) teletype(text);
  text_.print_text(text, [this] { ring_bell(); });
}

void Console::print_line(std::string_view text) {
  print_text(text);
  if (mode_ == kGraphicsMode) {
    graphics_.print_line("");
    return;
  }
  if (as_found_) teletype("\r\n");
  text_.line_end();
}

void Console::put_text(std::string_view text) {
  if (as_found_) teletype(text);
  text_.put_text(text, [this] { ring_bell(); });
}

int Console::cursor_row() const { return mode_ == kGraphicsMode ? graphics_.text_row() : text_.cursor_row(); }

// Overrides both the shape and a hidden cursor in view(), until it is called with no shape or
// restore_display() runs.
void Console::force_cursor(std::optional<CursorShape> shape) {
  forced_cursor_ = shape;
  ++settings_generation_;
}

// --- Keyboard ------------------------------------------------------------

void Console::handle(const HostEvent& event) {
  switch (event.kind) {
    case HostEvent::kKey: keyboard_.press(event.key); break;
    case HostEvent::kQuit: throw ProgramEnd{event.status, {}};
    case HostEvent::kTimeout: break;
  }
}

void Console::take_arrived_keys() {
  for (;;) {
    // With the present moment as deadline, the loop only drains what has arrived and ends at the
    // first timeout.
    HostEvent event = host_.wait_event(host_.now());
    if (event.kind == HostEvent::kTimeout) return;
    handle(event);
  }
}

std::string Console::poll_key() {
  take_arrived_keys();
  return keyboard_.take();
}

// Presents only when no key is queued, just before blocking.
std::string Console::wait_key() {
  for (;;) {
    std::string key = poll_key();
    if (!key.empty()) return key;
    present();
    handle(host_.wait_event(std::nullopt));
  }
}

QueuedKey Console::wait_entry() {
  for (;;) {
    take_arrived_keys();
    if (auto entry = keyboard_.take_entry()) return *entry;
    present();
    handle(host_.wait_event(std::nullopt));
  }
}

// Fetches the host's pending keys first; otherwise they would turn up after the flush.
void Console::flush_keyboard() {
  take_arrived_keys();
  keyboard_.flush();
}

// --- Sound and time ------------------------------------------------------

bool Console::wait_until(Micros deadline, bool stop_on_key) {
  for (;;) {
    // Tested before each wait, so a deadline already past returns at once, and other events do not
    // extend it. A key that ends the wait stays queued for the program to read.
    if (host_.now() >= deadline) return false;
    HostEvent event = host_.wait_event(deadline);
    handle(event);
    if (event.kind == HostEvent::kKey && stop_on_key) return true;
  }
}

// Waits until `slack` before the sounding tone's end and tells whether it had to wait; keys
// pressed meanwhile are queued and do not cut it short.
bool Console::wait_tone_end(Micros slack) {
  if (host_.now() + slack >= tone_end_) return false;
  present();
  wait_until(tone_end_ - slack, false);
  return true;
}

// Returns while its own tone still sounds; a following tone or bell does the waiting. A length of
// 0 silences the current tone at once.
void Console::play_tone(int frequency, float ticks, SourcePlace where) {
  if (ticks < 0 || round_half_even(ticks) >= 65536) raise_error(kIllegalFunctionCall, where);
  if (ticks == 0) {
    host_.stop_tone();
    tone_end_ = host_.now();
    return;
  }
  // Waking one unit (about 1.7 ms) early lets the next tone reach the host before this one ends,
  // so the two can join without a gap.
  const bool waited = wait_tone_end(tone_units_to_micros(1));
  if (frequency != 0 && (frequency < 37 || frequency > 32767)) raise_error(kIllegalFunctionCall, where);
  Micros length = tone_units_to_micros(tone_units(ticks));
  // After a wait the start is the old tone's exact end, even if the wake-up came late, so delays
  // do not add up over a melody. Without a wait, a start in the past is moved to now.
  const Micros begins = waited ? tone_end_ : std::max(host_.now(), tone_end_);
  host_.start_tone(frequency, length, begins);
  tone_end_ = begins + length;
}

void Console::ring_bell() {
  wait_tone_end(Micros(0));
  host_.bell();
}

void Console::sleep_seconds(std::int32_t seconds) {
  take_arrived_keys();  // keys already typed do not end the pause
  present();
  std::int64_t ticks = pause_ticks(seconds);
  if (ticks == 0) {
    for (;;) {
      HostEvent event = host_.wait_event(std::nullopt);
      handle(event);
      if (event.kind == HostEvent::kKey) return;
    }
  }
  wait_until(host_.now() + ticks_to_micros(ticks), true);
}

// Unlike sleep_seconds(), keys do not end this wait; they are queued.
void Console::pause(Micros length) {
  present();
  wait_until(host_.now() + length, false);
}

// --- Ending --------------------------------------------------------------

void Console::restore_display() {
  files_.close_all_files();
  forced_cursor_.reset();
  // A display the program never took over is left untouched.
  if (as_found_) return;
  // Already at 80 x 25 on page 0, the screen keeps its text; otherwise it is reset to blank pages
  // of that size.
  if (mode_ != kTextMode || text_.columns() != 80 || text_.rows() != 25 || text_.active_page() != 0 ||
      text_.visible_page() != 0) {
    mode_ = kTextMode;
    enter_text_mode(80, 25);
    reset_colours();
  }
  cursor_start_ = cursor_stop_ = 7;
  cursor_visible_ = true;
  ++settings_generation_;
}

void Console::end_program() {
  restore_display();
  present();
  throw ProgramEnd{0, {}};
}

void Console::teletype(std::string_view text) {
  if (as_found_) {
    host_.teletype(text);
    return;
  }
  if (mode_ == kGraphicsMode) {
    for (char c : text) {
      if (c == '\r') {
        graphics_.move_text_cursor(graphics_.text_row(), 1);
      } else if (c == '\n') {
        // A line feed keeps the column and stops at the last row.
        graphics_.move_text_cursor(std::min(graphics_.text_row() + 1, GraphicsScreen::kTextRows),
                                   graphics_.text_column());
      } else {
        graphics_.print_text(std::string_view(&c, 1));
      }
    }
    return;
  }
  // Plain console output goes to the visible page from the active page's
  // cursor, keeping the attributes the cells have, and scrolls the whole
  // page at its last row.
  TextPage& page = text_.page(text_.visible_page());
  // The cursor is copied to the visible page and back, so later output on the active page
  // continues where this text ended.
  page.cursor = text_.active().cursor;
  write_teletype(page, text_.rows(), text_.columns(), text, [this] { host_.bell(); });
  text_.active().cursor = page.cursor;
  text_.touch();
}

void Console::end_with_report(const std::string& line, int status, int error) {
  teletype("\r\nHit any key to return to system");
  try {
    // Shows the report, then drops keys typed before or during this tenth of a second, so that a
    // key meant for the program does not dismiss it.
    pause(Micros(100'000));
    flush_keyboard();
    wait_key();
  } catch (ProgramEnd& end) {
    // Ended by a signal or a closed display while the report waits: the
    // report's line is not lost with the screen.
    end.message = line;
    end.error = error;
    // Rethrows the same object, edited by reference, so the status of the quit event is kept.
    throw;
  }
  teletype("\r\n");
  restore_display();
  present();
  throw ProgramEnd{status, line, error};
}

void Console::fatal_error_report(const ProgramError& error) {
  std::string line = std::string(error.text()) + " in line " + std::to_string(line_label_) + " of module " +
                     module_name_ + " at address " + error.address();
  try {
    teletype("\r\n" + line + "\r\n");
    // Set on the visible page because the report has just been written there.
    set_shown_role(ScreenRole::fatal_report(line));
    end_with_report(line, 1, error.number());
  } catch (const std::bad_alloc&) {
    // Too little memory left to show the report: its line still reaches
    // standard error once the display is restored.
    throw ProgramEnd{1, std::move(line), error.number()};
  }
}

void Console::break_program() {
  // Drops only keys already queued here; end_with_report() also clears those still with the host.
  keyboard_.flush();
  teletype("*Break*");
  set_shown_role(ScreenRole::fatal_report("*Break*"));
  end_with_report("*Break*", 1, 0);
}

// --- View ----------------------------------------------------------------

DisplayView Console::view() const {
  DisplayView view;
  view.mode = mode_;
  view.columns = text_.columns();
  view.rows = text_.rows();
  view.cells = text_.visible().rows_view(text_.rows(), text_.columns());
  const TextCursor& cursor = text_.visible().cursor;
  view.cursor.row = cursor.row;
  // A cursor standing past the last column is shown in it.
  view.cursor.column = std::min(cursor.column, text_.columns());
  view.cursor.visible = forced_cursor_ || cursor_visible_;
  view.cursor.start_line = forced_cursor_ ? forced_cursor_->start_line : cursor_start_;
  view.cursor.stop_line = forced_cursor_ ? forced_cursor_->stop_line : cursor_stop_;
  if (mode_ == kGraphicsMode) view.graphics = &graphics_;
  view.role = &screen_role();
  // The sum works only while no counter goes back: one falling by 1 as another rises by 1 would
  // give the same number, and present() would skip the change.
  view.generation = text_.generation() + graphics_.generation() + settings_generation_;
  return view;
}

// A change that view() shows must raise one of the generations, or it stays off the screen until
// something else does.
void Console::present() {
  if (as_found_) return;
  DisplayView now = view();
  if (now.generation == presented_generation_) return;
  presented_generation_ = now.generation;
  host_.present(now);
}

}  // namespace kpg
