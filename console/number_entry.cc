// The line editor behind input_number, and the conversion of its line.
//
// The line is a string of at most 255 characters with an editing position
// (0 = before the first character) and an insert flag. It is echoed on the
// active page from `start_`, the cell after the prompt, running on over as
// many rows as it needs: index i stands at offset start_.column - 1 + i from
// column 1 of start_.row. When the echo wraps on the window's bottom row the
// window scrolls and the whole line moves up a row, so start_.row is kept in
// step with what the console did.
#include "console/number_entry.h"

#include <algorithm>
#include <optional>
#include <string>

#include "console/console.h"
#include "datafile/number_syntax.h"

namespace kpg {
namespace {

constexpr std::size_t kMaxLine = 255;
constexpr int kTabWidth = 8;
constexpr int kInsertStartLine = 4;

/// What a key means to the editor.
enum class Edit {
  kType,         // a character to type
  kEnter,
  kBackspace,
  kDelete,
  kInsert,
  kLeft,
  kRight,
  kWordLeft,
  kWordRight,
  kHome,
  kEnd,
  kDeleteToEnd,
  kDeleteLine,
  kTab,
  kBreak,
  kNothing,      // the function keys
  kRefused,      // any other key: the bell
};

bool is_function_key(std::uint8_t scan) {
  // F1..F10 plain, shifted, with Ctrl and with Alt; then F11 and F12 in the
  // same four variants.
  return (scan >= kF1Scan && scan < kF1Scan + 10) || (scan >= kShiftF1Scan && scan < kAltF1Scan + 10) ||
         (scan >= kF11Scan && scan < kAltF11Scan + 2);
}

Edit classify(const QueuedKey& entry) {
  if (entry.is_break) return Edit::kBreak;
  const std::string& text = entry.text;
  if (text.size() == 1) {
    const auto code = static_cast<std::uint8_t>(text[0]);
    switch (code) {
      case kCtrlCCode: return Edit::kBreak;
      case kBackspaceCode: return Edit::kBackspace;
      case kTabCode: return Edit::kTab;
      case kEnterCode: return Edit::kEnter;
      case kEscapeCode: return Edit::kDeleteLine;
      default:
        // Other control codes would act on the screen when echoed (a line
        // feed, a cursor move), so they are refused rather than typed.
        return code >= ' ' ? Edit::kType : Edit::kRefused;
    }
  }
  const std::optional<std::uint8_t> scan = scan_code_of(text);
  if (!scan) return Edit::kRefused;
  switch (*scan) {
    case kHomeScan: return Edit::kHome;
    case kLeftScan: return Edit::kLeft;
    case kRightScan: return Edit::kRight;
    case kEndScan: return Edit::kEnd;
    case kInsertScan: return Edit::kInsert;
    case kDeleteScan: return Edit::kDelete;
    case kCtrlLeftScan: return Edit::kWordLeft;
    case kCtrlRightScan: return Edit::kWordRight;
    case kCtrlEndScan: return Edit::kDeleteToEnd;
    default: return is_function_key(*scan) ? Edit::kNothing : Edit::kRefused;
  }
}

/// Words are runs of anything but blanks.
bool is_word_character(char c) { return c != ' '; }

}  // namespace

/// The one caller of the console's private line-editing hooks.
class LineEditor {
 public:
  /// Prints `prompt` without the fit rule, then reads keys until Enter;
  /// leaves the console's cursor at the end of the line (the pending-wrap
  /// column when the line ends in the last column). The cursor goes back to
  /// the visible flag however the entry ends.
  static std::string read_line(Console& console, std::string_view prompt) {
    console.put_text(prompt);
    LineEditor editor(console);
    return editor.read();
  }

  ~LineEditor() { console_.force_cursor(std::nullopt); }
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

 private:
  explicit LineEditor(Console& console)
      : console_(console), start_(console.cursor()), columns_(console.text().columns()) {}

  std::string read() {
    show_cursor_shape();
    for (;;) {
      place_cursor();
      const QueuedKey entry = console_.wait_entry();
      switch (classify(entry)) {
        case Edit::kType: type(entry.text[0]); break;
        case Edit::kEnter:
          console_.move_cursor_to(write_position(line_.size()));
          return line_;
        case Edit::kBackspace: backspace(); break;
        case Edit::kDelete: erase(position_, 1); break;
        case Edit::kInsert: toggle_insert(); break;
        case Edit::kLeft:
          if (position_ > 0) --position_;
          break;
        case Edit::kRight: move_right(); break;
        case Edit::kWordLeft: word_left(); break;
        case Edit::kWordRight: word_right(); break;
        case Edit::kHome: position_ = 0; break;
        case Edit::kEnd: position_ = line_.size(); break;
        case Edit::kDeleteToEnd: erase(position_, line_.size() - position_); break;
        case Edit::kDeleteLine:
          erase(0, line_.size());
          position_ = 0;
          break;
        case Edit::kTab: tab(); break;
        case Edit::kBreak: console_.break_program();
        case Edit::kNothing: break;
        case Edit::kRefused: console_.ring_bell(); break;
      }
    }
  }

  /// The character before the position goes; at the start of the line, the
  /// one at it.
  void backspace() {
    if (position_ > 0) {
      --position_;
      erase(position_, 1);
    } else {
      erase(0, 1);
    }
  }

  void toggle_insert() {
    inserting_ = !inserting_;
    show_cursor_shape();
  }

  /// Past the end of the line, Right adds a blank while there is room.
  void move_right() {
    if (position_ < line_.size()) {
      ++position_;
    } else if (line_.size() < kMaxLine) {
      line_ += ' ';
      draw(position_);
      ++position_;
    } else {
      console_.ring_bell();
    }
  }

  /// To the start of this word or the one before.
  void word_left() {
    while (position_ > 0 && !is_word_character(line_[position_ - 1])) --position_;
    while (position_ > 0 && is_word_character(line_[position_ - 1])) --position_;
  }

  /// To the start of the next word.
  void word_right() {
    while (position_ < line_.size() && is_word_character(line_[position_])) ++position_;
    while (position_ < line_.size() && !is_word_character(line_[position_])) ++position_;
  }

  /// Blanks typed up to the next tab stop.
  void tab() {
    do {
      if (!type(' ')) break;
    } while (position_ % kTabWidth != 0);
  }

 private:
  /// Types `c` at the editing position; false (after the bell) when the
  /// line has no room for it.
  bool type(char c) {
    const bool grows = inserting_ || position_ == line_.size();
    if (grows && line_.size() >= kMaxLine) {
      console_.ring_bell();
      return false;
    }
    if (inserting_) {
      line_.insert(position_, 1, c);
    } else if (position_ == line_.size()) {
      line_ += c;
    } else {
      line_[position_] = c;
    }
    draw(position_);
    ++position_;
    return true;
  }

  /// Removes up to `count` characters at `at`, redraws what follows and
  /// blanks the cells the line no longer covers.
  void erase(std::size_t at, std::size_t count) {
    if (at >= line_.size() || count == 0) return;
    count = std::min(count, line_.size() - at);
    line_.erase(at, count);
    draw(at);
    write(line_.size(), std::string(count, ' '));
  }

  /// Echoes the line from index `from` to its end.
  void draw(std::size_t from) {
    if (from < line_.size()) write(from, std::string_view(line_).substr(from));
  }

  /// Writes `text` over the line's cells from index `from`, through the
  /// console so that wrapping and scrolling follow its rules, and moves
  /// start_ up by the rows the window scrolled on the way.
  void write(std::size_t from, std::string_view text) {
    if (text.empty()) return;
    console_.move_cursor_to(write_position(from));
    console_.put_text(text);
    const std::size_t last = offset(from + text.size() - 1);
    const int expected_row = start_.row + static_cast<int>(last / columns());
    start_.row -= expected_row - console_.cursor().row;
  }

  std::size_t columns() const { return static_cast<std::size_t>(columns_); }
  std::size_t offset(std::size_t index) const { return static_cast<std::size_t>(start_.column - 1) + index; }

  /// The cell of index `index`.
  TextCursor cell(std::size_t index) const {
    const std::size_t at = offset(index);
    return {start_.row + static_cast<int>(at / columns()), static_cast<int>(at % columns()) + 1};
  }

  /// Where the console's cursor must stand for the next character written
  /// to land on index `index`: the cell itself, or, for a cell in column 1
  /// past the start, the pending-wrap column of the row above, so that
  /// writing there wraps (and scrolls on the bottom row) as printing does.
  TextCursor write_position(std::size_t index) const {
    const std::size_t at = offset(index);
    if (at > 0 && at % columns() == 0) return {start_.row + static_cast<int>(at / columns()) - 1, columns_ + 1};
    return cell(index);
  }

  /// The cursor at the editing position. At the end of a line that fills
  /// the window's bottom row the next cell does not exist yet; the cursor
  /// then waits in the pending-wrap column, shown in the last column.
  void place_cursor() {
    TextCursor at = cell(position_);
    if (at.row > console_.text().rows() - 1 && at.column == 1) at = write_position(position_);
    console_.move_cursor_to(at);
  }

  void show_cursor_shape() {
    const int stop = console_.cursor_stop_line();
    console_.force_cursor(inserting_ ? Console::CursorShape{kInsertStartLine, stop}
                                     : Console::CursorShape{console_.cursor_start_line(), stop});
  }

  Console& console_;
  TextCursor start_;
  int columns_;
  std::string line_;
  std::size_t position_ = 0;
  bool inserting_ = false;
};

namespace {

bool only_blanks(std::string_view rest) { return rest.find_first_not_of(" \t\n") == std::string_view::npos; }

/// The line's value, or nullopt after the messages that ask again.
std::optional<std::int16_t> convert(Console& console, const std::string& line) {
  std::string_view message;
  try {
    const ParsedNumber number = parse_number(line);
    if (only_blanks(std::string_view(line).substr(number.end))) return number.value;
  } catch (const ProgramError& error) {
    if (error.number() != kOverflow && error.number() != kTypeMismatch) throw;
    message = error.text();
  }
  console.print_line("");
  if (!message.empty()) console.print_line(message);
  console.print_line("Redo from start");
  return std::nullopt;
}

}  // namespace

std::int16_t input_number(Console& console, std::string_view prompt) {
  for (;;) {
    const std::string line = LineEditor::read_line(console, prompt);
    console.print_line("");
    if (auto value = convert(console, line)) return *value;
  }
}

}  // namespace kpg
