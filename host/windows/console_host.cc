// The Windows console host. Every wait is one WaitForMultipleObjects on
// the console's input and an event the control handler sets; the cells go
// out in one WriteConsoleOutputW a frame, only the rows that changed. On a
// console that interprets VT sequences the map goes out as VT text in
// 24-bit colours instead, with WriteConsoleW.
#include "host/windows/console_host.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/shown_screen.h"
#include "graphics/cp437.h"
#include "graphics/graphics_screen.h"
#include "host/terminal/debug_log.h"
#include "host/pixels/blink.h"
#include "host/windows/console_cells.h"
#include "host/windows/console_keys.h"
#include "host/windows/console_vt.h"
#include "host/windows/wave_tone_player.h"

namespace kpg {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const wchar_t* kTitle = L"Kestovarrien Provincial Parks Guide";
/// How long a close of the console window waits for the program to end
/// at its next wait, before the handler puts the console back itself;
/// Windows ends the process five seconds after the close.
constexpr DWORD kCloseGrace = 3000;
/// The exit status of a run ended by the console window's closing, as on
/// Linux a terminal's hang-up.
constexpr int kClosedStatus = 128 + 1;
/// The most UTF-16 characters the map's VT text is written in at once, well
/// under the 64 KB a console may take in one write (the map at 80 x 43 is
/// some 37,000 characters).
constexpr std::size_t kVtPiece = 8192;

std::string notice_text(int columns, int rows) {
  return "Please make the console window at least " + std::to_string(columns) + " x " + std::to_string(rows);
}

struct Size {
  int columns = 0;
  int rows = 0;
  bool holds(int c, int r) const { return columns >= c && rows >= r; }
};

Size window_size(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}

SHORT to_short(int value) { return static_cast<SHORT>(std::clamp(value, 0, 32767)); }

/// What a screen buffer does with VT sequences written to it.
enum class VtSequences { kRefused, kWrittenAsText, kInterpreted };

/// Asks the console whether `screen` (a buffer not shown yet) interprets
/// VT sequences, and gives its mode back. Taking the mode is not enough: a
/// console may take it and still store every character of a sequence as a
/// cell, moving its cursor by them, while the terminal under it takes
/// those characters for sequences of its own, so that the two disagree
/// about where everything after them stands. A colour reset written at the
/// corner tells which: where it is interpreted the cursor does not move.
/// `moved` is how far it went.
VtSequences ask_vt_sequences(HANDLE screen, int& moved) {
  moved = 0;
  DWORD mode = 0;
  if (!GetConsoleMode(screen, &mode)) return VtSequences::kRefused;
  if (!SetConsoleMode(screen, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    return VtSequences::kRefused;
  DWORD taken = 0;
  VtSequences answer = VtSequences::kRefused;
  if (GetConsoleMode(screen, &taken) && (taken & ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    constexpr wchar_t kReset[] = L"\x1b[0m";
    DWORD written = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (SetConsoleCursorPosition(screen, {0, 0}) &&
        WriteConsoleW(screen, kReset, static_cast<DWORD>(std::size(kReset) - 1), &written, nullptr) &&
        GetConsoleScreenBufferInfo(screen, &info)) {
      moved = info.dwCursorPosition.X + info.dwCursorPosition.Y * info.dwSize.X;
      answer = moved == 0 ? VtSequences::kInterpreted : VtSequences::kWrittenAsText;
    }
  }
  SetConsoleMode(screen, mode);
  // What a console that stored the sequence holds is blanked, and the
  // cursor put back: the first frame is drawn over a clean buffer.
  DWORD blanked = 0;
  FillConsoleOutputCharacterW(screen, L' ', static_cast<DWORD>(std::max(moved, 0)), {0, 0}, &blanked);
  SetConsoleCursorPosition(screen, {0, 0});
  return answer;
}

const char* vt_sequences_words(VtSequences answer) {
  switch (answer) {
    case VtSequences::kRefused: return "refused";
    case VtSequences::kWrittenAsText: return "taken but written as text";
    case VtSequences::kInterpreted: return "interpreted";
  }
  return "";
}

/// What the handler thread and the program's thread share.
struct Shared {
  std::atomic<int> quit_status{0};
  std::atomic<int> breaks{0};
  std::atomic<int> interrupts{0};
  HANDLE wake = nullptr;
  /// What puts the user's buffer back, for a close the program does not
  /// take in time.
  std::atomic<HANDLE> user_output{nullptr};
  std::atomic<HANDLE> input{nullptr};
  DWORD input_mode = 0;
  std::wstring title;
};
Shared* shared_state = nullptr;

BOOL WINAPI on_control(DWORD type) {
  Shared* shared = shared_state;
  if (!shared) return FALSE;
  switch (type) {
    case CTRL_BREAK_EVENT:
      // A key of the PC's keyboard, which the program takes as such.
      ++shared->breaks;
      SetEvent(shared->wake);
      return TRUE;
    case CTRL_C_EVENT:
      // The keyboard's Ctrl+C comes as a key while processed input is
      // off; one that comes as a signal all the same (a console on a
      // terminal whose own Ctrl+C interrupts) is the same key.
      ++shared->interrupts;
      SetEvent(shared->wake);
      return TRUE;
    default: {
      // Closed, logged off, shut down: the process ends when this returns.
      // The program gets the time to end at its wait and put the console
      // back; if it does not, the handler does.
      shared->quit_status = kClosedStatus;
      SetEvent(shared->wake);
      Sleep(kCloseGrace);
      if (HANDLE output = shared->user_output.load()) SetConsoleActiveScreenBuffer(output);
      if (HANDLE input = shared->input.load()) SetConsoleMode(input, shared->input_mode);
      SetConsoleTitleW(shared->title.c_str());
      ExitProcess(kClosedStatus);
    }
  }
}

class ConsoleHost final : public Host {
 public:
  ConsoleHost();
  ~ConsoleHost() override;

  Micros now() override { return std::chrono::duration_cast<Micros>(Clock::now() - started_); }
  HostEvent wait_event(std::optional<Micros> deadline) override;
  void present(const DisplayView& view) override;
  bool can_show_text(int columns, int rows) override;
  void start_tone(int frequency_hz, Micros length, Micros begins) override;
  void stop_tone() override;
  void bell() override;
  void teletype(std::string_view text) override;
  std::uint8_t initial_lock_flags() override;
  std::string end_notice() const override { return too_small_; }

 private:
  /// Makes the guide's screen buffer and shows it, at the size asked for.
  void activate();
  /// The window's size now.
  Size size() const;
  /// Takes the console's size again; draws everything when it changed.
  void notice_size();
  void draw(bool full);
  void draw_cells(const std::vector<ConsoleCell>& cells, Size at, bool full);
  /// The graphics screen over `columns` x `rows` of the window as VT text
  /// in 24-bit colours, the rest of the window blank; false where the
  /// buffer's mode for it could not be set, and nothing was written.
  bool draw_vt(int columns, int rows, Size window, bool full);
  void set_cursor(const DisplayView::Cursor& cursor, int rows);
  void read_input();
  /// The console's own colours, where it tells them.
  ConsolePalette palette() const;

  Clock::time_point started_ = Clock::now();
  DebugLog log_{std::getenv(kDebugLogVariable)};
  std::unique_ptr<TonePlayer> tones_;
  Shared shared_;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE user_output_ = INVALID_HANDLE_VALUE;
  bool own_input_ = false, own_output_ = false;
  CONSOLE_SCREEN_BUFFER_INFO user_info_{};
  CONSOLE_CURSOR_INFO user_cursor_{};
  DWORD user_input_mode_ = 0;
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  VtSequences vt_ = VtSequences::kRefused;
  Size wanted_{80, 25};  ///< the text size last asked for
  Size drawn_size_;
  std::string too_small_;

  ShownScreen frame_;
  const GraphicsScreen* graphics_ = nullptr;
  int text_columns_ = 80, text_rows_ = 25;
  std::vector<ConsoleCell> drawn_;
  /// The cells the last VT text drew; empty when cells were drawn since.
  std::vector<ColourCell> vt_drawn_;
  std::vector<CHAR_INFO> scratch_;
  bool blink_shown_ = true;
  bool notice_shown_ = false;
  int cursor_percent_ = -1;
  COORD cursor_at_{-1, -1};
  std::deque<KeyPress> keys_;
};

ConsoleHost::ConsoleHost() {
  // The standard handles may be redirected; the console's own are the
  // ones to draw on and read from.
  auto open_console = [](const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  };
  input_ = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input_ == INVALID_HANDLE_VALUE || !GetConsoleMode(input_, &mode)) {
    input_ = open_console(L"CONIN$");
    own_input_ = true;
  }
  // The user's buffer by a handle of its own, opened while it is the
  // active one: a standard handle may stand for whichever buffer is active
  // (Wine's does), and could not make the user's active again.
  user_output_ = open_console(L"CONOUT$");
  own_output_ = true;
  if (input_ == INVALID_HANDLE_VALUE || user_output_ == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input_, &user_input_mode_) || !GetConsoleScreenBufferInfo(user_output_, &user_info_))
    throw std::runtime_error("there is no console to run in");
  GetConsoleCursorInfo(user_output_, &user_cursor_);
  wchar_t title[1024] = {};
  GetConsoleTitleW(title, 1024);
  shared_.title = title;
  shared_.input_mode = user_input_mode_;
  shared_.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!shared_.wake) throw std::runtime_error("cannot make the console's wake-up event");
  shared_.input = input_;
  shared_state = &shared_;
  SetConsoleCtrlHandler(on_control, TRUE);
  // Keys as they are, Ctrl+C among them; size changes as events; no
  // selection with the mouse, which would stop the guide's output.
  SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  // The host's clock by value: the sound thread may outlive the host.
  tones_ = make_wave_tone_player(
      [started = started_] { return std::chrono::duration_cast<Micros>(Clock::now() - started); },
      [this](std::string_view line) { log_.line(line); });
  if (log_.on()) {
    const Size found = window_size(user_info_);
    log_.line("console " + std::to_string(found.columns) + " x " + std::to_string(found.rows) + ", buffer " +
              std::to_string(user_info_.dwSize.X) + " x " + std::to_string(user_info_.dwSize.Y));
  }
}

ConsoleHost::~ConsoleHost() {
  tones_->stop();
  tones_.reset();
  if (screen_ != INVALID_HANDLE_VALUE) {
    SetConsoleActiveScreenBuffer(user_output_);
    // The window is the console's, shared by its buffers: as it was.
    SetConsoleScreenBufferSize(user_output_, user_info_.dwSize);
    SetConsoleWindowInfo(user_output_, TRUE, &user_info_.srWindow);
    SetConsoleCursorInfo(user_output_, &user_cursor_);
    SetConsoleCursorPosition(user_output_, user_info_.dwCursorPosition);
    CloseHandle(screen_);
  }
  SetConsoleMode(input_, user_input_mode_);
  SetConsoleTitleW(shared_.title.c_str());
  SetConsoleCtrlHandler(on_control, FALSE);
  shared_.user_output = nullptr;
  shared_state = nullptr;
  CloseHandle(shared_.wake);
  if (own_input_) CloseHandle(input_);
  if (own_output_) CloseHandle(user_output_);
}

Size ConsoleHost::size() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  HANDLE shown = screen_ != INVALID_HANDLE_VALUE ? screen_ : user_output_;
  if (!GetConsoleScreenBufferInfo(shown, &info)) return {};
  return window_size(info);
}

bool ConsoleHost::can_show_text(int columns, int rows) {
  wanted_ = {columns, rows};
  Size now_size = size();
  if (!now_size.holds(columns, rows)) {
    // The window grows as far as the screen and the font allow.
    const COORD largest = GetLargestConsoleWindowSize(screen_ != INVALID_HANDLE_VALUE ? screen_ : user_output_);
    if (screen_ != INVALID_HANDLE_VALUE && largest.X >= columns && largest.Y >= rows) {
      notice_size();
      now_size = size();
    } else if (screen_ == INVALID_HANDLE_VALUE) {
      now_size = {std::max<int>(now_size.columns, largest.X), std::max<int>(now_size.rows, largest.Y)};
    }
  }
  if (now_size.holds(columns, rows)) {
    too_small_.clear();
    return true;
  }
  too_small_ = "the console window has " + std::to_string(now_size.columns) + " x " + std::to_string(now_size.rows) +
               " cells; the guide needs at least " + std::to_string(columns) + " x " + std::to_string(rows);
  return false;
}

void ConsoleHost::activate() {
  screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make a screen buffer on the console");
  // Asked before the buffer is shown, so that a console that writes the
  // question out as text shows none of it.
  int moved = 0;
  vt_ = ask_vt_sequences(screen_, moved);
  if (log_.on())
    log_.line(std::string("VT sequences ") + vt_sequences_words(vt_) +
              (vt_ == VtSequences::kWrittenAsText ? " (a colour reset moved the cursor " + std::to_string(moved) + " cells)"
                                                  : std::string()) +
              (vt_ == VtSequences::kInterpreted ? "; the map in 24-bit colours" : "; the map in the console's 16 colours"));
  shared_.user_output = user_output_;
  SetConsoleTitleW(kTitle);
  SetConsoleActiveScreenBuffer(screen_);
  notice_size();
}

void ConsoleHost::notice_size() {
  if (screen_ == INVALID_HANDLE_VALUE) return;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
  Size window = window_size(info);
  if (!window.holds(wanted_.columns, wanted_.rows)) {
    // The buffer first (it may not be smaller than the window), then the
    // window over it from the top-left corner.
    const COORD largest = GetLargestConsoleWindowSize(screen_);
    const Size target{std::min<int>(std::max(window.columns, wanted_.columns), std::max<int>(largest.X, window.columns)),
                      std::min<int>(std::max(window.rows, wanted_.rows), std::max<int>(largest.Y, window.rows))};
    SetConsoleScreenBufferSize(screen_, {to_short(target.columns), to_short(target.rows)});
    const SMALL_RECT rect{0, 0, to_short(target.columns - 1), to_short(target.rows - 1)};
    SetConsoleWindowInfo(screen_, TRUE, &rect);
    GetConsoleScreenBufferInfo(screen_, &info);
    window = window_size(info);
  }
  // No scrolling: the buffer is the window, which stays at the top.
  if (info.dwSize.X != window.columns || info.dwSize.Y != window.rows || info.srWindow.Left != 0 ||
      info.srWindow.Top != 0) {
    const SMALL_RECT rect{0, 0, to_short(window.columns - 1), to_short(window.rows - 1)};
    SetConsoleWindowInfo(screen_, TRUE, &rect);
    SetConsoleScreenBufferSize(screen_, {to_short(window.columns), to_short(window.rows)});
    GetConsoleScreenBufferInfo(screen_, &info);
    window = window_size(info);
  }
  if (window.columns != drawn_size_.columns || window.rows != drawn_size_.rows) {
    drawn_size_ = window;
    if (log_.on()) log_.line("size " + std::to_string(window.columns) + " x " + std::to_string(window.rows));
    draw(true);
  }
}

ConsolePalette ConsoleHost::palette() const {
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (!GetConsoleScreenBufferInfoEx(screen_, &info)) return pc_palette();
  ConsolePalette colours;
  for (std::size_t k = 0; k < colours.size(); ++k) {
    const COLORREF c = info.ColorTable[k];
    colours[k] = {GetRValue(c), GetGValue(c), GetBValue(c)};
  }
  // A console that reports no table at all has the PC's.
  if (std::all_of(colours.begin(), colours.end(), [](Rgb8 c) { return c == Rgb8{}; })) return pc_palette();
  return colours;
}

void ConsoleHost::present(const DisplayView& view) {
  if (screen_ == INVALID_HANDLE_VALUE) activate();
  frame_.assign(view);
  graphics_ = view.graphics;
  if (!graphics_) {
    text_columns_ = view.columns;
    text_rows_ = view.rows;
  }
  draw(false);
}

void ConsoleHost::draw(bool full) {
  if (frame_.cells.empty() && !graphics_) return;
  const Size window = drawn_size_;
  if (window.columns <= 0 || window.rows <= 0) return;
  std::vector<ConsoleCell> cells(static_cast<std::size_t>(window.columns * window.rows), ConsoleCell{u' ', 0});
  auto place = [&](const std::vector<ConsoleCell>& from, int columns, int rows) {
    for (int row = 0; row < std::min(rows, window.rows); ++row)
      for (int column = 0; column < std::min(columns, window.columns); ++column)
        cells[static_cast<std::size_t>(row * window.columns + column)] =
            from[static_cast<std::size_t>(row * columns + column)];
  };
  const int columns = graphics_ ? text_columns_ : frame_.columns;
  const int rows = graphics_ ? text_rows_ : frame_.rows;
  notice_shown_ = !window.holds(columns, rows);
  if (notice_shown_) {
    const std::string text = notice_text(columns, rows);
    for (std::size_t k = 0; k < text.size() && static_cast<int>(k) < window.columns; ++k)
      cells[k] = {static_cast<char16_t>(text[k]), 0x07};
    set_cursor({1, 1, false, 31, 31}, rows);
  } else if (graphics_) {
    set_cursor({1, 1, false, 31, 31}, rows);
    if (vt_ == VtSequences::kInterpreted && draw_vt(columns, rows, window, full)) return;
    place(picture_cells(*graphics_, columns, rows, palette()), columns, rows);
  } else {
    std::vector<ConsoleCell> text(frame_.cells.size());
    for (std::size_t k = 0; k < text.size(); ++k) text[k] = console_cell(frame_.cells[k], !blink_shown_);
    place(text, columns, rows);
    set_cursor(frame_.cursor, rows);
  }
  vt_drawn_.clear();
  draw_cells(cells, window, full);
}

bool ConsoleHost::draw_vt(int columns, int rows, Size window, bool full) {
  const Rgb8 blank = palette()[0];
  std::vector<ColourCell> cells(static_cast<std::size_t>(window.columns * window.rows), ColourCell{U' ', blank, blank});
  const std::vector<ColourCell> picture = colour_cells(*graphics_, columns, rows);
  for (int row = 0; row < std::min(rows, window.rows); ++row)
    for (int column = 0; column < std::min(columns, window.columns); ++column)
      cells[static_cast<std::size_t>(row * window.columns + column)] =
          picture[static_cast<std::size_t>(row * columns + column)];
  if (!full && cells == vt_drawn_) return true;
  // The sequences interpreted, and no wrap at the last column: a console
  // that wrapped there would scroll the buffer at the last row's end.
  DWORD mode = 0;
  if (!GetConsoleMode(screen_, &mode) ||
      !SetConsoleMode(screen_, (mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &
                                   ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT)))
    return false;
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  const std::u16string text = vt_picture(cells, window.columns, window.rows);
  for (std::u16string_view piece : vt_pieces(text, kVtPiece)) {
    while (!piece.empty()) {
      DWORD written = 0;
      if (!WriteConsoleW(screen_, reinterpret_cast<const wchar_t*>(piece.data()), static_cast<DWORD>(piece.size()),
                         &written, nullptr) ||
          written == 0)
        break;
      piece.remove_prefix(std::min<std::size_t>(written, piece.size()));
    }
  }
  SetConsoleMode(screen_, mode);
  vt_drawn_ = std::move(cells);
  // The text moved the console's cursor, and the cells are no longer those
  // the text frames left: the next of them is drawn whole, its cursor put.
  drawn_.clear();
  cursor_at_ = {-1, -1};
  return true;
}

void ConsoleHost::draw_cells(const std::vector<ConsoleCell>& cells, Size at, bool full) {
  if (full || drawn_.size() != cells.size()) drawn_.assign(cells.size(), ConsoleCell{u'\0', 0xFFFF});
  // The rows from the first that changed to the last, in one write.
  int first = at.rows, last = -1;
  for (int row = 0; row < at.rows; ++row) {
    const auto begin = static_cast<std::ptrdiff_t>(row * at.columns);
    if (!std::equal(cells.begin() + begin, cells.begin() + begin + at.columns, drawn_.begin() + begin)) {
      first = std::min(first, row);
      last = row;
    }
  }
  if (last < first) return;
  const int count = (last - first + 1) * at.columns;
  scratch_.resize(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    const ConsoleCell& cell = cells[static_cast<std::size_t>(first * at.columns + k)];
    scratch_[static_cast<std::size_t>(k)].Char.UnicodeChar = static_cast<WCHAR>(cell.character);
    scratch_[static_cast<std::size_t>(k)].Attributes = cell.attributes;
  }
  SMALL_RECT region{0, to_short(first), to_short(at.columns - 1), to_short(last)};
  WriteConsoleOutputW(screen_, scratch_.data(), {to_short(at.columns), to_short(last - first + 1)}, {0, 0}, &region);
  std::copy(cells.begin() + first * at.columns, cells.begin() + (last + 1) * at.columns,
            drawn_.begin() + first * at.columns);
}

void ConsoleHost::set_cursor(const DisplayView::Cursor& cursor, int rows) {
  const int percent = cursor_percent(cursor, rows);
  if (percent != cursor_percent_) {
    CONSOLE_CURSOR_INFO info{static_cast<DWORD>(std::max(percent, 1)), percent > 0 ? TRUE : FALSE};
    SetConsoleCursorInfo(screen_, &info);
    cursor_percent_ = percent;
  }
  if (percent == 0) return;
  const COORD at{to_short(cursor.column - 1), to_short(cursor.row - 1)};
  if (at.X != cursor_at_.X || at.Y != cursor_at_.Y) {
    SetConsoleCursorPosition(screen_, at);
    cursor_at_ = at;
  }
}

void ConsoleHost::start_tone(int frequency_hz, Micros length, Micros begins) {
  if (log_.on())
    log_.line("tone " + std::to_string(frequency_hz) + " Hz " + std::to_string(length.count()) + " us at " +
              std::to_string(begins.count()) + " us");
  tones_->start(frequency_hz, length, begins);
}

void ConsoleHost::stop_tone() {
  if (log_.on()) log_.line("tone stopped at " + std::to_string(now().count()) + " us");
  tones_->stop();
}

void ConsoleHost::bell() {
  // The console's own bell, rung by the character on whichever buffer shows.
  DWORD written = 0;
  WriteConsoleW(screen_ != INVALID_HANDLE_VALUE ? screen_ : user_output_, L"\a", 1, &written, nullptr);
}

void ConsoleHost::teletype(std::string_view text) {
  if (screen_ != INVALID_HANDLE_VALUE) return;  // only the console as it was found takes plain output
  std::wstring out;
  for (char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == '\a') continue;  // the console rings the bell itself
    out.push_back(code == '\r' || code == '\n' ? static_cast<wchar_t>(code) : static_cast<wchar_t>(cp437_to_unicode(code)));
  }
  DWORD written = 0;
  WriteConsoleW(user_output_, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

std::uint8_t ConsoleHost::initial_lock_flags() {
  std::uint32_t state = 0;
  if (GetKeyState(VK_CAPITAL) & 1) state |= kConsoleCapsLock;
  if (GetKeyState(VK_NUMLOCK) & 1) state |= kConsoleNumLock;
  if (GetKeyState(VK_SCROLL) & 1) state |= kConsoleScrollLock;
  return console_lock_flags(state);
}

void ConsoleHost::read_input() {
  INPUT_RECORD records[64];
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records, 64, &got) || got == 0) return;
    for (DWORD k = 0; k < got; ++k) {
      const INPUT_RECORD& record = records[k];
      if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const ConsoleKeyEvent event{key.bKeyDown != FALSE, key.wRepeatCount, key.wVirtualKeyCode,
                                    key.wVirtualScanCode, static_cast<char16_t>(key.uChar.UnicodeChar),
                                    key.dwControlKeyState};
        for (const KeyPress& press : console_key_presses(event)) {
          if (log_.on())
            log_.line("key " + key_name(press) + " (virtual key " + std::to_string(event.virtual_key) + ", scan " +
                      std::to_string(event.scan_code) + ", state " + std::to_string(event.control_state) + ")");
          // Keys typed at the notice would act on a screen nobody sees.
          if (notice_shown_) continue;
          keys_.push_back(press);
        }
      } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        notice_size();
      }
    }
  }
}

HostEvent ConsoleHost::wait_event(std::optional<Micros> deadline) {
  for (;;) {
    for (int breaks = shared_.breaks.exchange(0); breaks > 0; --breaks) keys_.push_back({Key::kBreak, 0, kCtrlHeld, 0});
    for (int count = shared_.interrupts.exchange(0); count > 0; --count)
      keys_.push_back({Key::kCharacter, 'c', kCtrlHeld, 0});
    if (!keys_.empty()) {
      HostEvent event{HostEvent::kKey, keys_.front(), 0};
      keys_.pop_front();
      return event;
    }
    if (const int status = shared_.quit_status.load()) return {HostEvent::kQuit, {}, status};
    // Some consoles send no event when their window is resized.
    notice_size();
    const Micros at = now();
    std::optional<Micros> wake = deadline;
    const bool blinking = screen_ != INVALID_HANDLE_VALUE && !graphics_ && frame_.has_blinking_characters();
    if (blinking) {
      const Micros change = next_blink_change(at, false);
      if (!wake || change < *wake) wake = change;
    } else if (!blink_shown_) {
      blink_shown_ = true;
    }
    DWORD timeout = INFINITE;
    if (wake) {
      const auto left = std::max<std::int64_t>(0, (*wake - at).count());
      timeout = static_cast<DWORD>(std::min<std::int64_t>((left + 999) / 1000, 0x7FFFFFFF));
    }
    HANDLE handles[2] = {shared_.wake, input_};
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, timeout);
    if (woke == WAIT_OBJECT_0 + 1) read_input();
    if (blinking) {
      const bool shown = blink_phase(now()).characters_shown;
      if (shown != blink_shown_) {
        blink_shown_ = shown;
        draw(false);
      }
    }
    if (!keys_.empty() || shared_.quit_status.load() || shared_.breaks.load() || shared_.interrupts.load()) continue;
    if (deadline && now() >= *deadline) return {HostEvent::kTimeout, {}, 0};
  }
}

}  // namespace

std::unique_ptr<Host> make_console_host() { return std::make_unique<ConsoleHost>(); }

}  // namespace kpg
