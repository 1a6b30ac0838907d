#include "host/terminal/terminal_screen.h"

#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "base/utf8.h"
#include "console/screen_words.h"
#include "graphics/graphics_screen.h"
#include "host/terminal/cp437.h"
#include "host/terminal/terminal_picture.h"

namespace kpg {
namespace {

/// Scan lines of a character cell: the 8 x 8 font at 43 rows, 8 x 16 at 25.
int cell_lines(int rows) { return rows > 25 ? 8 : 16; }

/// The kitty keyboard protocol's flags pushed while the screen shows:
/// disambiguate (1) and report all keys as escape codes (8), which brings
/// the lock states, the keypad's own keys and Shift, Ctrl and Alt alone.
constexpr std::string_view kKittyKeysOn = "\x1b[>9u";
constexpr std::string_view kKittyKeysOff = "\x1b[<u";
/// xterm's own Num Lock handling (its numLock resource, mode 1035) makes
/// the keypad send digits with Num Lock on; off, the keypad's application
/// keys come whatever Num Lock says. The user's setting is saved and put
/// back (XTSAVE, XTRESTORE) rather than guessed.
constexpr std::string_view kKeypadApartOn = "\x1b[?1035s\x1b[?1035l";
constexpr std::string_view kKeypadApartOff = "\x1b[?1035r";
/// The cursor in the PC's light grey, the colour of the guide's text, while
/// the screen shows: a terminal's own cursor colour may be that of its
/// default foreground, black on a light theme, unseen on the guide's black
/// cells. Only where the terminal told its own colour, which goes back at
/// the end (a reset would give the one of its settings instead); each
/// ended as that terminal ended its answer (urxvt parses only BEL, mlterm
/// takes BEL for part of the string and loses what follows).
constexpr std::string_view kCursorColour = "rgb:aa/aa/aa";

std::string cursor_colour(const TerminalDescription& terminal, std::string_view colour) {
  if (terminal.cursor_colour.empty()) return {};
  return "\x1b]12;" + std::string(colour) + terminal.string_end;
}

// Where vid_puts_sp hands the bytes of an attribute change.
std::string* collected = nullptr;
int collect(SCREEN*, int c) {
  collected->push_back(static_cast<char>(c));
  return c;
}

// What a std::terminate handler writes before it ends full-screen mode.
int emergency_fd = -1;
std::string emergency_modes_off;
std::string emergency_cursor_off;

}  // namespace

std::string TerminalScreen::notice_text(int columns, int rows) {
  return "Please make the terminal at least " + std::to_string(columns) + " x " + std::to_string(rows);
}

TerminalScreen::TerminalScreen(const Tty& tty, const TerminalDescription& terminal,
                               std::shared_ptr<PictureModules> pictures)
    : tty_(tty), terminal_(terminal), pictures_(std::move(pictures)) {
  // ncurses writes through its own buffer to the descriptor under these;
  // copies of the descriptors, so that closing them leaves ours open.
  auto open_copy = [](int fd, const char* mode) {
    const int copy = dup(fd);
    std::FILE* file = copy >= 0 ? fdopen(copy, mode) : nullptr;
    if (!file && copy >= 0) close(copy);
    return file;
  };
  out_.reset(open_copy(tty.output(), "w"));
  in_.reset(open_copy(tty.input(), "r"));
  if (!out_ || !in_) throw std::runtime_error("cannot open the terminal for full-screen mode");
  screen_ = newterm(nullptr, out_.get(), in_.get());
  if (!screen_) throw std::runtime_error("the terminal type is not known");
  set_term(screen_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  // ncurses would cut an update short whenever a key is waiting; the host
  // reads the keys, and a frame is always finished.
  typeahead(-1);
  scrollok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    depth_ = colour_depth(terminal_.colours);
    // ncurses puts the terminal back to pair 0 after every update. As the
    // terminal's own colours that costs two short sequences; as any other
    // colour (the guide's light grey on black, say) it costs a reset and
    // both colours again, more than a one-cell change should.
    use_default_colors();
  }
  wbkgdset(stdscr, static_cast<chtype>(style(0x07).attributes) | static_cast<chtype>(COLOR_PAIR(style(0x07).pair)));
  size_ = tty.size();
  size_.rows = LINES;
  size_.columns = COLS;
  set_emergency();
}

void TerminalScreen::set_emergency() {
  // The modes first: kitty's keyboard flags belong to the full screen.
  // The cursor's colour and shape last: ending full-screen mode may set
  // the cursor's blinking (xterm's cnorm does), which a shape also sets.
  emergency_modes_off = modes_on_ ? modes_off() : std::string();
  emergency_cursor_off = modes_on_ ? cursor_off() : std::string();
  emergency_fd = modes_on_ ? tty_.output() : -1;
  set_emergency_output(emergency_modes_off + terminal_.sequences.full_screen_off + emergency_cursor_off);
}

TerminalScreen::~TerminalScreen() {
  if (screen_) {
    end_full_screen();
    delscreen(screen_);
  }
  set_emergency_output({});
  emergency_fd = -1;
}

void TerminalScreen::emergency_leave() {
  if (emergency_fd >= 0) {
    // Nothing that allocates: written as it is.
    [[maybe_unused]] ssize_t written = ::write(emergency_fd, emergency_modes_off.data(), emergency_modes_off.size());
  }
  const int fd = emergency_fd;
  endwin();
  if (fd >= 0) {
    [[maybe_unused]] ssize_t written = ::write(fd, emergency_cursor_off.data(), emergency_cursor_off.size());
  }
}

void TerminalScreen::end_full_screen() {
  const std::string cursor = modes_on_ ? cursor_off() : std::string();
  leave_modes();
  endwin();
  tty_.write(cursor);
}

void TerminalScreen::leave() {
  end_full_screen();
  cursor_mode_ = -1;
}

void TerminalScreen::beep() { ::beep(); }

void TerminalScreen::describe(const TerminalDescription& terminal) {
  const bool push = modes_on_ && terminal.kitty_keyboard && !terminal_.kitty_keyboard;
  const bool colour = modes_on_ && terminal_.cursor_colour.empty() && !terminal.cursor_colour.empty();
  const bool keypad_on = modes_on_ && terminal.keypad_told_apart && !terminal_.keypad_told_apart;
  const bool keypad_off = modes_on_ && !terminal.keypad_told_apart && terminal_.keypad_told_apart;
  // Shapes newly known are sent at the next look the cursor takes.
  if (terminal_.sequences.cursor_block.empty() && !terminal.sequences.cursor_block.empty()) sent_look_ = CursorLook::kHidden;
  const int cell_width = terminal_.cell_width, cell_height = terminal_.cell_height;
  terminal_ = terminal;
  // A size the tty reported since is newer than the answers.
  if (cell_width > 0 && terminal.cell_width == 0) terminal_.cell_width = cell_width, terminal_.cell_height = cell_height;
  if (push) tty_.write(kKittyKeysOn);
  if (keypad_on) tty_.write(kKeypadApartOn);
  if (keypad_off) tty_.write(kKeypadApartOff);
  if (colour) tty_.write(cursor_colour(terminal_, kCursorColour));
  set_emergency();
  picture_.reset();
  if (graphics_) draw(true);
}

void TerminalScreen::hold_cursor(bool hold) {
  if (hold == cursor_held_) return;
  cursor_held_ = hold;
  if (hold || !asked_cursor_ || !modes_on_) return;
  set_cursor(asked_cursor_->first, asked_cursor_->second);
  update();
}

bool TerminalScreen::take_size(TerminalSize size) {
  if (size.rows <= 0 || size.columns <= 0 || size == size_) return false;
  if (size.rows != size_.rows || size.columns != size_.columns) resize_term(size.rows, size.columns);
  size_ = size;
  // A new font size shows in the pixels per cell; the picture follows.
  if (size.pixel_width > 0 && size.pixel_height > 0) {
    const int width = size.pixel_width / size.columns;
    const int height = size.pixel_height / size.rows;
    if (width > 0 && height > 0 && (width != terminal_.cell_width || height != terminal_.cell_height)) {
      terminal_.cell_width = width;
      terminal_.cell_height = height;
      picture_.reset();
    }
  }
  return true;
}

void TerminalScreen::resize(TerminalSize size) {
  // The same size again (a signal repeated, a terminal that reports every
  // drag): what the terminal shows is still right.
  if (take_size(size)) draw(true);
}

void TerminalScreen::redraw(TerminalSize size) {
  take_size(size);
  draw(true);
}

void TerminalScreen::show(const DisplayView& view) {
  frame_.assign(view);
  if (terminal_.reading_mode && frame_.role.kind == ScreenRole::kSearching && frame_.mode == kTextMode) {
    // The row the search writes each park on before it keeps or drops it:
    // only the parks kept, on the rows above, are written.
    const int row = std::clamp(frame_.cursor.row, 1, frame_.rows);
    std::fill_n(frame_.cells.begin() + (row - 1) * frame_.columns, frame_.columns, TextCell{});
  }
  graphics_ = view.graphics;
  if (!view.graphics) {
    text_columns_ = view.columns;
    text_rows_ = view.rows;
  }
  draw(false);
}

bool TerminalScreen::fits() const {
  if (graphics_) return size_.holds(text_columns_, text_rows_);
  return size_.holds(frame_.columns, frame_.rows);
}

void TerminalScreen::draw(bool full) {
  if (frame_.cells.empty() && !graphics_) return;  // nothing shown yet
  if (!fits()) {
    draw_notice();
  } else if (graphics_) {
    draw_picture(full);
  } else {
    draw_text(full);
  }
}

void TerminalScreen::draw_notice() {
  werase(stdscr);
  std::string text = graphics_ ? notice_text(text_columns_, text_rows_) : notice_text(frame_.columns, frame_.rows);
  mvwaddnstr(stdscr, 0, 0, text.c_str(), std::max(size_.columns, 1));
  set_cursor({1, 1, false, 31, 31}, frame_.rows);
  clearok(curscr, TRUE);
  update();
  drawn_.clear();
  words_drawn_.clear();
  picture_drawn_ = false;
  notice_drawn_ = true;
}

void TerminalScreen::draw_text(bool full) {
  const std::size_t count = static_cast<std::size_t>(frame_.columns * frame_.rows);
  bool all = full || notice_drawn_ || picture_drawn_ || drawn_.size() != count || drawn_columns_ != frame_.columns;
  if (all) {
    if (picture_drawn_ && picture_) tty_.write(picture_->clear_sequence());
    // Whatever the terminal showed is wiped and every cell sent again.
    if (full || picture_drawn_ || notice_drawn_) clearok(curscr, TRUE);
    werase(stdscr);
    drawn_.assign(count, TextCell{});
  }
  changed_.clear();
  for (std::size_t at = 0; at < count; ++at)
    if (all || !(frame_.cells[at] == drawn_[at])) changed_.push_back(at);
  // A blank shows only its background, so it may be drawn in any
  // foreground: in that of the cell sent before it, or else of the next
  // character, whichever has its background. ncurses sends cells in this
  // order, so blanks then cost no colour changes of their own (erasing the
  // list's pointer next to drawing it again, the gaps between words).
  auto is_blank = [](const TextCell& cell) { return cell.character == ' ' || cell.character == 0 || cell.character == 255; };
  auto background = [](std::uint8_t attribute) { return attribute & 0x70; };
  next_look_.resize(changed_.size());
  std::optional<std::uint8_t> next;
  for (std::size_t k = changed_.size(); k-- > 0;) {
    const TextCell& cell = frame_.cells[changed_[k]];
    if (!is_blank(cell)) next = cell.attribute;
    next_look_[k] = next ? *next : cell.attribute;
  }
  std::optional<std::uint8_t> previous;
  for (std::size_t k = 0; k < changed_.size(); ++k) {
    std::size_t at = changed_[k];
    TextCell shown = frame_.cells[at];
    if (is_blank(shown)) {
      if (previous && background(*previous) == background(shown.attribute)) {
        shown.attribute = *previous;
      } else if (background(next_look_[k]) == background(shown.attribute)) {
        shown.attribute = next_look_[k];
      }
    }
    put_cell(static_cast<int>(at) / frame_.columns, static_cast<int>(at) % frame_.columns, shown);
    previous = shown.attribute;
    drawn_[at] = frame_.cells[at];
  }
  // The loading screen's name replaces the one before it in place, and
  // ncurses sends only the letters that differ ("mbrevel" after
  // "Aldrevane"): read aloud, the name is cut.
  if (terminal_.reading_mode && frame_.role.kind == ScreenRole::kLoading) {
    int last_row = -1;
    for (std::size_t at : changed_) {
      const int row = static_cast<int>(at) / frame_.columns;
      if (row != last_row) wredrawln(stdscr, row, 1);
      last_row = row;
    }
  }
  drawn_columns_ = frame_.columns;
  picture_drawn_ = false;
  notice_drawn_ = false;
  words_drawn_.clear();
  set_cursor(frame_.cursor, frame_.rows);
  update();
  // The list's pointer drawn in this frame: the name after it, which did
  // not change, is written last, so that a screen reader says it and not
  // the span from the old pointer to the new.
  const DisplayView::Cursor& cursor = frame_.cursor;
  if (frame_.role.kind == ScreenRole::kList && cursor.column > 1 && cursor.row >= 1 && cursor.row <= frame_.rows) {
    const std::size_t pointer = static_cast<std::size_t>((cursor.row - 1) * frame_.columns + cursor.column - 2);
    const bool drawn = all || std::binary_search(changed_.begin(), changed_.end(), pointer);
    if (drawn && !is_blank(frame_.cells[pointer])) {
      const int length = std::min(static_cast<int>(frame_.role.park.size()), frame_.columns - cursor.column + 1);
      if (length > 0) write_again(cursor.row, cursor.column, length);
    }
  }
}

void TerminalScreen::write_again(int row, int column, int length) {
  const char* move = tigetstr("cup");
  if (!move || move == reinterpret_cast<char*>(-1)) return;
  std::string out;
  collected = &out;
  std::optional<std::uint8_t> attribute;
  for (int at = 0; at < length; ++at) {
    const TextCell& cell = frame_.cell(row, column + at);
    if (cell.attribute != attribute) {
      const Style& look = style(cell.attribute);
      vid_puts_sp(screen_, static_cast<attr_t>(look.attributes), look.pair, nullptr, collect);
      attribute = cell.attribute;
    }
    out += glyph(cell.character);
  }
  // ncurses' idea of the terminal's attributes and cursor is kept: it put
  // them back to normal at the end of its update, and left the cursor here.
  vid_puts_sp(screen_, A_NORMAL, 0, nullptr, collect);
  collected = nullptr;
  if (const char* back = tiparm(move, row - 1, column - 1)) out += back;
  tty_.write(out);
}

void TerminalScreen::draw_picture(bool full) {
  // Kitty's image lies under the text, so text left from an earlier frame
  // (the status line shown before the map) would stay on top of it.
  if (full || !picture_drawn_ || !graphics_->only_printed_text()) {
    // A clean screen under the picture, and ncurses' idea of it.
    clearok(curscr, TRUE);
    werase(stdscr);
    set_cursor({1, 1, false, 31, 31}, frame_.rows);
    update();
    words_drawn_.clear();
  }
  if (!picture_) picture_ = std::make_unique<TerminalPicture>(terminal_, pictures_);
  int columns = std::min(size_.columns, text_columns_);
  int rows = std::min(size_.rows, text_rows_);
  // In the reading mode the map's words take the last row, under the
  // picture, written after it.
  const bool words = terminal_.reading_mode && frame_.role.kind == ScreenRole::kMap && rows > 1;
  if (words) --rows;
  tty_.write(picture_->render(*graphics_, columns, rows));
  drawn_.clear();
  picture_drawn_ = true;
  notice_drawn_ = false;
  if (words) {
    draw_words_line(rows + 1);
  } else {
    words_drawn_.clear();
  }
}

void TerminalScreen::draw_words_line(int row) {
  std::string words = screen_words(frame_);
  if (!terminal_.utf8) {
    std::string ascii;
    for (std::size_t at = 0; at < words.size();) {
      const Utf8Step step = decode_utf8(std::string_view(words).substr(at));
      const bool plain = step.kind == Utf8Step::kCharacter && step.character < 0x80;
      ascii += plain ? static_cast<char>(step.character) : '?';
      at += std::max<std::size_t>(step.length, 1);
    }
    words = ascii;
  }
  // One row: what does not fit is cut rather than wrapped.
  std::size_t end = 0;
  for (int shown = 0; end < words.size() && shown < size_.columns; ++shown)
    end += std::max<std::size_t>(decode_utf8(std::string_view(words).substr(end)).length, 1);
  words.resize(std::min(end, words.size()));
  if (words == words_drawn_) return;
  // The picture's bytes moved the cursor behind ncurses' back: it is put
  // where ncurses believes it is, which its moves start from.
  int y = 0, x = 0;
  getyx(newscr, y, x);
  const char* move = tigetstr("cup");
  if (move && move != reinterpret_cast<char*>(-1))
    if (const char* back = tiparm(move, y, x)) tty_.write(back);
  wmove(stdscr, row - 1, 0);
  wclrtoeol(stdscr);
  waddnstr(stdscr, words.c_str(), static_cast<int>(words.size()));
  // The cursor at the line's start, where line review begins.
  wmove(stdscr, row - 1, 0);
  update();
  words_drawn_ = words;
}

std::string TerminalScreen::glyph(std::uint8_t character) const {
  std::string text;
  if (terminal_.utf8) {
    append_utf8(text, cp437_to_unicode(character));
  } else {
    text += static_cast<char>(cp437_to_ascii(character));
  }
  return text;
}

void TerminalScreen::put_cell(int row, int column, TextCell cell) {
  const Style& look = style(cell.attribute);
  wchar_t text[2] = {static_cast<wchar_t>(terminal_.utf8 ? cp437_to_unicode(cell.character)
                                                : static_cast<char32_t>(cp437_to_ascii(cell.character))),
                     L'\0'};
  cchar_t glyph;
  setcchar(&glyph, text, static_cast<attr_t>(look.attributes), look.pair, nullptr);
  mvwadd_wch(stdscr, row, column, &glyph);
}

CursorLook cursor_look(const DisplayView::Cursor& cursor, int rows) {
  // A shape that starts below the cell's last scan line shows nothing; one
  // in the cell's last quarter is a line under the character.
  const int lines = cell_lines(rows);
  if (!cursor.visible || cursor.start_line >= lines) return CursorLook::kHidden;
  return cursor.start_line >= lines * 3 / 4 ? CursorLook::kUnderline : CursorLook::kBlock;
}

void TerminalScreen::set_cursor(const DisplayView::Cursor& cursor, int rows) {
  const CursorLook look = cursor_look(cursor, rows);
  // The normal cursor shows a hidden one everywhere (the very-visible one
  // alone does not in tmux and screen); without a shape sequence a block
  // is the very-visible cursor on top of it.
  int mode = look == CursorLook::kHidden ? 0 : 1;
  if (look == CursorLook::kBlock && terminal_.sequences.cursor_block.empty()) mode = 2;
  asked_cursor_.emplace(cursor, rows);
  if (mode != cursor_mode_ && (mode == 0 || !cursor_held_)) {
    if (mode == 2 && cursor_mode_ != 1) curs_set(1);
    curs_set(mode);
    cursor_mode_ = mode;
    if (mode > 0) cursor_shown_ = true;
  }
  if (look != CursorLook::kHidden) wanted_look_ = look;
  // Hidden or not, the cursor ends where the console's is: screen readers
  // and braille read the line and the word under it.
  leaveok(stdscr, FALSE);
  wmove(stdscr, cursor.row - 1, cursor.column - 1);
}

void TerminalScreen::update() {
  wnoutrefresh(stdscr);
  doupdate();
  // Now on the full screen (kitty keeps a keyboard mode for each screen).
  if (!modes_on_) {
    std::string modes = terminal_.sequences.keypad_on;
    if (terminal_.kitty_keyboard) modes += kKittyKeysOn;
    if (terminal_.keypad_told_apart) modes += kKeypadApartOn;
    modes += cursor_colour(terminal_, kCursorColour);
    tty_.write(modes);
    modes_on_ = true;
    set_emergency();
  }
  if (cursor_mode_ > 0 && wanted_look_ != sent_look_) {
    const std::string& shape = wanted_look_ == CursorLook::kBlock ? terminal_.sequences.cursor_block : terminal_.sequences.cursor_underline;
    if (!shape.empty()) {
      tty_.write(shape);
      shape_sent_ = true;
      set_emergency();
    }
    sent_look_ = wanted_look_;
  }
}

std::string TerminalScreen::modes_off() const {
  std::string modes;
  if (terminal_.kitty_keyboard) modes += kKittyKeysOff;
  if (terminal_.keypad_told_apart) modes += kKeypadApartOff;
  modes += terminal_.sequences.keypad_off;
  return modes;
}

std::string TerminalScreen::cursor_off() const {
  // Where full-screen mode has no screen of its own, the terminal's is
  // left blank in its own colours rather than in the guide's last.
  std::string modes = terminal_.alternate_screen ? std::string() : terminal_.sequences.blank_screen;
  modes += cursor_colour(terminal_, terminal_.cursor_colour);
  if (shape_sent_) modes += terminal_.sequences.cursor_default;
  return modes;
}

void TerminalScreen::leave_modes() {
  if (modes_on_) tty_.write(modes_off());
  modes_on_ = false;
  shape_sent_ = false;
  sent_look_ = CursorLook::kHidden;
  set_emergency();
}

const TerminalScreen::Style& TerminalScreen::style(std::uint8_t attribute) {
  auto& cached = styles_[attribute];

  if (cached) return *cached;
  int foreground = attribute & 15;
  int background = (attribute >> 4) & 7;
  TerminalColour fore = foreground_colour(foreground, depth_);
  TerminalColour back = background_colour(background, depth_);
  Style look;
  if (fore.bold) look.attributes |= A_BOLD;
  if (attribute & 0x80) look.attributes |= A_BLINK;
  if (depth_ == ColourDepth::kNone) {
    // Without colours a coloured background still stands out.
    if (background != 0) look.attributes |= A_REVERSE;
  } else {
    look.pair = pair(fore.index, back.index);
  }
  cached = look;
  return *cached;
}

short TerminalScreen::pair(int foreground, int background) {
  auto key = std::make_pair(foreground, background);
  if (auto found = pairs_.find(key); found != pairs_.end()) return found->second;
  if (next_pair_ >= COLOR_PAIRS || next_pair_ > 32767) return 0;
  auto number = static_cast<short>(next_pair_++);
  // The extended call, for direct colour numbers beyond a short.
  init_extended_pair(number, foreground, background);
  pairs_.emplace(key, number);
  return number;
}

}  // namespace kpg
