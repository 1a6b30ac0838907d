/*
 * Runs the console in a GDI window, turning window messages into host events and display views
 * into pixels. A view passes through screen_, which holds what is shown, then renderer_, which
 * draws it at the adapter's size, then frame_, which puts it into a bitmap as large as the client
 * area, from which it is copied to the window. Keys go the other way: wait_event pumps the
 * messages, the window procedure hands them to keys_, and the resulting presses queue up until
 * wait_event returns them one by one. Everything but the sound hangs on that pump, so the window
 * answers nothing while the program stays out of wait_event.
 */
#include "host/windows/gdi_window_host.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "console/screen_words.h"
#include "graphics/cp437_font.h"
#include "host/audio/bell.h"
#include "host/audio/tone_player.h"
#include "host/pixels/blink.h"
#include "host/pixels/blinking_screen.h"
#include "host/pixels/screen_renderer.h"
#include "host/pixels/shown_area.h"
#include "host/terminal/debug_log.h"
#include "host/window/window_frame.h"
#include "host/windows/console_keys.h"
#include "host/windows/wave_tone_player.h"
#include "host/windows/window_keys.h"
#ifdef KPG_WINDOW_ICON
#include "host/windows/window_icon_pixels.h"
#endif

namespace kpg {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const wchar_t* kClassName = L"KestovarrienParksGuide";
constexpr const char* kTitle = "Kestovarrien Provincial Parks Guide";
/// The 25-row screen at one multiple: 720 dots wide, 4:3.
constexpr int kBaseWidth = 720;
constexpr int kBaseHeight = 540;

// Malformed bytes become U+FFFD, and each step takes at least one byte, so the loop ends on any
// input. Windows wants UTF-16, so characters from 10000h up are split into a surrogate pair:
// 1F600h less 10000h is F600h, whose upper bits 3Dh give D83Dh and whose lower ten bits 200h give
// DE00h.
std::wstring wide(std::string_view utf8) {
  std::wstring out;
  while (!utf8.empty()) {
    const Utf8Step step = decode_utf8(utf8);
    const std::size_t length = std::max<std::size_t>(step.length, 1);
    const char32_t c = step.kind == Utf8Step::kCharacter ? step.character : U'\uFFFD';
    if (c >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
    utf8.remove_prefix(std::min(length, utf8.size()));
  }
  return out;
}

// Turns a missing font into an exception, so that the constructor's initialisers fail before any
// window exists.
Cp437Font required_font(int height) {
  std::optional<Cp437Font> font = Cp437Font::load(height);
  if (!font) throw std::runtime_error("no " + std::to_string(height) + "-line glyphs");
  return std::move(*font);
}

// Finds a function at run time, so that the program still starts on a Windows that lacks it. The
// library must already be loaded, since GetModuleHandleW loads nothing; the result is null if the
// library or the name is missing, and callers must test it.
template <typename Function>
Function system_function(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// With no window, or on a Windows without GetDpiForWindow, the screen's own DPI is the answer, and
// 96, Windows' unscaled value, if even that is not to be had. The lookup is static, so it is made
// once.
UINT dpi_of(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get = system_function<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (get && window) return get(window);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

/// The outer size of a window of `style` whose client area is `width` x `height` at `dpi`.
SIZE outer_size(int width, int height, DWORD style, UINT dpi) {
  RECT rect{0, 0, width, height};
  using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = system_function<AdjustFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (!adjust || !adjust(&rect, style, FALSE, 0, dpi)) AdjustWindowRectEx(&rect, style, FALSE, 0);
  // Adjusting moves the left and top edges below zero to make room for the frame, so the size is
  // the difference of the edges and not right and bottom alone.
  return {rect.right - rect.left, rect.bottom - rect.top};
}

#ifdef KPG_WINDOW_ICON
/// The compiled-in icon as a Windows icon: 32-bit pixels with their alpha.
HICON make_icon() {
  const int size = window_icon::kSize;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = size;
  header.bV5Height = -size;  // top row first
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour || !bits) return nullptr;
  auto* out = static_cast<std::uint32_t*>(bits);
  for (int i = 0; i < size * size; ++i) {
    const unsigned char* p = window_icon::kRgba + i * 4;
    // From bytes in the order red, green, blue, alpha to one word laid out as the header's masks
    // say: 12h, 34h, 56h, FFh becomes FF123456h.
    out[i] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are still ours to delete.
  DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}
#endif

// The window belongs to the thread that constructs the host, and Windows gives its messages to
// that thread alone, so wait_event must be called there too.
class GdiWindowHost final : public Host {
 public:
  GdiWindowHost();
  ~GdiWindowHost() override;
  GdiWindowHost(const GdiWindowHost&) = delete;
  GdiWindowHost& operator=(const GdiWindowHost&) = delete;

  Micros now() override { return std::chrono::duration_cast<Micros>(Clock::now() - started_); }
  HostEvent wait_event(std::optional<Micros> deadline) override;
  void present(const DisplayView& view) override;
  bool can_show_text(int, int) override { return true; }
  void start_tone(int frequency_hz, Micros length, Micros begins) override {
    tones_->start(frequency_hz, length, begins);
  }
  void stop_tone() override { tones_->stop(); }
  void bell() override { tones_->start(kBellFrequency, bell_length(), now()); }
  // The bell rings through the callback while the text is being taken in; the screen is drawn
  // once, after the whole text.
  void teletype(std::string_view text) override {
    screen_.teletype(text, [this] { bell(); });
    draw();
  }
  // Reads the locks as key_message does, so that a lock switched on before the first key press is
  // known from the start.
  std::uint8_t initial_lock_flags() override {
    return console_lock_flags(window_control_state([](int key) { return GetKeyState(key); }));
  }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  void key_message(WindowKeyMessage message);
  /// The pixels drawn into, at the client area's size now.
  void fit_to_client();
  void draw();
  void send(PixelRect changed, bool everything);
  void toggle_full_screen();
  void log_place();

  // Zero for every time the host gives or takes; a steady clock, so setting the system's time
  // moves no deadline.
  Clock::time_point started_ = Clock::now();
  DebugLog log_{std::getenv(kDebugLogVariable)};
  std::unique_ptr<TonePlayer> tones_;
  // Both fonts must stay declared before renderer_, which is constructed from them.
  Cp437Font glyphs16_;
  Cp437Font glyphs8_;
  ScreenRenderer renderer_;
  WindowFrame frame_;
  BlinkingScreen screen_;
  // The blink phase last drawn; wait_event compares it with the present one to see whether a
  // redraw is due.
  BlinkPhase phase_;
  WindowKeys keys_;
  // Presses not yet returned. One message may add several, while wait_event returns one at a time.
  std::deque<KeyPress> presses_;
  bool closed_ = false;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  // The bitmap the memory DC was created with, put back before the DC is deleted.
  HGDIOBJ old_bitmap_ = nullptr;
  bool full_screen_ = false;
  WINDOWPLACEMENT before_full_screen_{};
  DWORD style_before_ = 0;
  // What the title bar says now, so that present sets it only when it differs.
  std::string title_ = kTitle;
};

GdiWindowHost::GdiWindowHost()
    : glyphs16_(required_font(16)), glyphs8_(required_font(8)), renderer_(glyphs16_, glyphs8_) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
#ifdef KPG_WINDOW_ICON
  icon_ = make_icon();
#endif
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.style = CS_HREDRAW | CS_VREDRAW;
  type.lpfnWndProc = procedure;
  type.hInstance = instance;
  type.hIcon = icon_;
  type.hIconSm = icon_;
  type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  type.lpszClassName = kClassName;
  // A class left by an earlier host in this process will do, as its procedure finds the host
  // through the window and not through the class.
  if (!RegisterClassExW(&type) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("cannot register the window's class (error " + std::to_string(GetLastError()) + ")");

  // The largest whole multiple of the 25-row screen that fits the primary
  // monitor's work area, with a little room for the frame; in the
  // monitor's own pixels, the process being DPI aware.
  const DWORD style = WS_OVERLAPPEDWINDOW;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const int usable_width = monitor.rcWork.right - monitor.rcWork.left;
  const int usable_height = monitor.rcWork.bottom - monitor.rcWork.top;
  // The height is held to nine tenths for the frame's sake. A work area of 2560 x 1400 gives
  // min(2560 / 720 = 3, 1260 / 540 = 2) = 2, a client area of 1440 x 1080. If the monitor cannot
  // be read the sizes are zero, and the multiple is still 1.
  const int multiple = std::max(1, std::min(usable_width / kBaseWidth, usable_height * 9 / 10 / kBaseHeight));
  const SIZE outer = outer_size(kBaseWidth * multiple, kBaseHeight * multiple, style, dpi_of(nullptr));
  // Messages reach the procedure before this call returns, with `this` handed over in WM_NCCREATE.
  // Whatever handle() uses for them must therefore be ready by now; tones_ is not yet.
  window_ = CreateWindowExW(0, kClassName, wide(kTitle).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, outer.cx,
                            outer.cy, nullptr, nullptr, instance, this);
  if (!window_) throw std::runtime_error("cannot open a window (error " + std::to_string(GetLastError()) + ")");
  // The host's clock by value: the sound thread may outlive the host.
  tones_ = make_wave_tone_player(
      [started = started_] { return std::chrono::duration_cast<Micros>(Clock::now() - started); },
      [this](std::string_view line) { log_.line(line); });
  // The pixels are drawn before the window is shown, so that its first WM_PAINT has a picture to
  // copy.
  fit_to_client();
  draw();
  ShowWindow(window_, SW_SHOWDEFAULT);
  UpdateWindow(window_);
  log_place();
}

GdiWindowHost::~GdiWindowHost() {
  tones_.reset();
  if (window_) {
    // Cut off from the host first, the window sends the messages of its own destruction to
    // DefWindowProcW and not to an object half taken down.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (memory_) {
    // A bitmap cannot be deleted while it is selected into a DC, so the original goes back before
    // bitmap_ is deleted below.
    SelectObject(memory_, old_bitmap_);
    DeleteDC(memory_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  if (icon_) DestroyIcon(icon_);
}

// The window's user data links it to its host. It is empty until WM_NCCREATE, and some messages,
// such as WM_GETMINMAXINFO, come earlier; those get Windows' default handling.
LRESULT CALLBACK GdiWindowHost::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* host = static_cast<GdiWindowHost*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
    // Set here as well as from CreateWindowExW's result, because handle() uses window_ for
    // messages that come during creation.
    host->window_ = window;
  }
  auto* host = reinterpret_cast<GdiWindowHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!host) return DefWindowProcW(window, message, wparam, lparam);
  return host->handle(message, wparam, lparam);
}

LRESULT GdiWindowHost::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  const auto key = [&](WindowKeyMessage::Kind kind) {
    return WindowKeyMessage{kind, static_cast<std::uint32_t>(wparam), static_cast<std::uint32_t>(lparam)};
  };
  switch (message) {
    // Only noted: the window stays until the destructor, and wait_event reports the quit once the
    // presses already queued are returned.
    case WM_CLOSE: closed_ = true; return 0;
    case WM_ERASEBKGND: return 1;  // every pixel is drawn
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint also marks the area as painted; without it Windows would send WM_PAINT again
      // and again. Nothing is rendered here, as the memory DC holds the whole picture.
      HDC dc = BeginPaint(window_, &paint);
      if (memory_) {
        const RECT& r = paint.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory_, r.left, r.top, SRCCOPY);
      }
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_SIZE:
      // A minimised window has an empty client area; leaving the pixels alone keeps the picture
      // for when it comes back.
      if (wparam != SIZE_MINIMIZED) {
        fit_to_client();
        // Everything is sent, as a bitmap made for the new size holds nothing of the picture yet.
        send({}, true);
        log_place();
      }
      return 0;
    case WM_MOVE: log_place(); return 0;
    case WM_DPICHANGED: {
      // The size Windows suggests keeps the window's look at the new DPI.
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      // The new size comes back as a WM_SIZE, which refits the pixels.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      // Keeps the client area from being dragged smaller than 320 x 240, with the frame reckoned
      // at the window's present DPI.
      const SIZE least = outer_size(320, 240, WS_OVERLAPPEDWINDOW, dpi_of(window_));
      limits->ptMinTrackSize = {least.cx, least.cy};
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const WindowKeyMessage down = key(WindowKeyMessage::kDown);
      if (is_close_request(down)) break;  // Windows' own: a close
      if (is_full_screen_toggle(down)) {
        toggle_full_screen();
        return 0;
      }
      key_message(down);
      return 0;  // not Windows': Alt and F10 open no menu
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: key_message(key(WindowKeyMessage::kUp)); return 0;
    // These come from TranslateMessage in wait_event, which makes the layout's character out of a
    // key-down message.
    case WM_CHAR:
    case WM_SYSCHAR: key_message(key(WindowKeyMessage::kCharacter)); return 0;
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR: key_message(key(WindowKeyMessage::kDeadCharacter)); return 0;
    default: break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

// GetKeyState gives the keyboard as it was when the message being handled was posted, not as it is
// now, so Shift or Ctrl released since then still counts for this key.
void GdiWindowHost::key_message(WindowKeyMessage message) {
  const std::uint32_t state = window_control_state([](int key) { return GetKeyState(key); });
  for (const KeyPress& press : keys_.take(message, state)) {
    if (log_.on())
      log_.line("key " + key_name(press) + " (message " + std::to_string(message.kind) + ", " +
                std::to_string(message.wparam) + ", scan " + std::to_string((message.lparam >> 16) & 0x1FF) +
                ", state " + std::to_string(state) + ")");
    presses_.push_back(press);
  }
}

void GdiWindowHost::log_place() {
  if (!log_.on() || !window_) return;
  RECT client{};
  GetClientRect(window_, &client);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  log_.line("window " + std::to_string(client.right) + " x " + std::to_string(client.bottom) + " at " +
            std::to_string(origin.x) + ", " + std::to_string(origin.y) + ", dpi " + std::to_string(dpi_of(window_)));
}

void GdiWindowHost::fit_to_client() {
  RECT client{};
  GetClientRect(window_, &client);
  // At least one pixel each way, since a bitmap of no size cannot be made.
  const int width = std::max<LONG>(client.right, 1), height = std::max<LONG>(client.bottom, 1);
  if (bitmap_ && width == frame_.width() && height == frame_.height()) return;
  GdiFlush();
  if (!memory_) {
    HDC dc = GetDC(window_);
    memory_ = CreateCompatibleDC(dc);
    ReleaseDC(window_, dc);
    if (!memory_) throw std::runtime_error("cannot draw in the window");
  }
  // Top-down 32-bit pixels, 0x00RRGGBB words: what the frame draws.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // The negative height puts the top row first in memory.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return;  // the old pixels stay; the next size may do
  // The new bitmap is selected before the old one is deleted, which GDI would refuse while it was
  // still in the DC. Only the first selection yields the DC's original bitmap, so only that one is
  // kept.
  HGDIOBJ previous = SelectObject(memory_, bitmap);
  if (!old_bitmap_) old_bitmap_ = previous;
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = bitmap;
  // From here frame_ writes straight into the bitmap's memory, with `width` words to a row, so
  // bitmap_ must live until the next resize replaces it.
  frame_.resize(width, height, static_cast<std::uint32_t*>(bits), width);
  // Narrower than the 25-row screen's 9-dot cells: its 8-dot cells, at
  // one multiple and whole, rather than cut or squeezed.
  if (renderer_.set_narrow_cells(narrow_cells_for(width))) renderer_.render(screen_.shown(), phase_);
}

void GdiWindowHost::present(const DisplayView& view) {
  // A view that screen_ reports as no change costs neither a redraw nor a new title.
  if (!screen_.take(view)) return;
  draw();
  // The screen in words first, for a screen reader that reads the title
  // when it changes.
  const std::string words = screen_words(screen_.shown());
  const std::string title = words.empty() ? std::string(kTitle) : words + " \u2014 " + kTitle;
  if (title != title_) {
    SetWindowTextW(window_, wide(title).c_str());
    title_ = title;
  }
}

// Renders screen_ at the present blink phase and sends on only the area the renderer reports as
// changed.
void GdiWindowHost::draw() {
  phase_ = blink_phase(now());
  GdiFlush();  // GDI done with the pixels before they change
  send(renderer_.render(screen_.shown(), phase_), false);
}

// `changed` is in the renderer's dots; frame_ answers with the window pixels it wrote, and just
// those are copied. With `everything` set, `changed` is ignored.
void GdiWindowHost::send(PixelRect changed, bool everything) {
  if (!bitmap_) return;
  GdiFlush();
  const PixelRect out = everything ? frame_.show_all(renderer_.image()) : frame_.show(renderer_.image(), changed);
  if (out.empty()) return;
  HDC dc = GetDC(window_);
  BitBlt(dc, out.x, out.y, out.width, out.height, memory_, out.x, out.y, SRCCOPY);
  ReleaseDC(window_, dc);
}

// Both ways the window's new size arrives as WM_SIZE, which refits and redraws the picture. If the
// placement or the monitor cannot be read, the window stays as it was.
void GdiWindowHost::toggle_full_screen() {
  if (!full_screen_) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    before_full_screen_.length = sizeof before_full_screen_;
    if (!GetWindowPlacement(window_, &before_full_screen_) ||
        !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor))
      return;
    style_before_ = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
    SetWindowLongPtrW(window_, GWL_STYLE, (style_before_ & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    full_screen_ = true;
  } else {
    // The style goes back first, so that the saved placement, a maximised state included, is
    // applied to a window that has its frame again.
    SetWindowLongPtrW(window_, GWL_STYLE, style_before_);
    SetWindowPlacement(window_, &before_full_screen_);
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    full_screen_ = false;
  }
  if (log_.on()) log_.line(full_screen_ ? "full screen" : "windowed");
  log_place();
}

// Queued presses come first, then the quit, then the deadline. A deadline already past still gets
// one sweep of the message queue, so a key that is waiting wins over the timeout. Without a
// deadline only a key or the quit ends the call; waking for a blink or for the sound just goes
// round again.
HostEvent GdiWindowHost::wait_event(std::optional<Micros> deadline) {
  for (;;) {
    if (!presses_.empty()) {
      const KeyPress press = presses_.front();
      presses_.pop_front();
      return HostEvent{HostEvent::kKey, press, 0};
    }
    if (closed_) return HostEvent{HostEvent::kQuit, {}, 0};
    const Micros at = now();
    // A minimised window blinks for nobody; it is drawn whole when it
    // shows again.
    const bool seen = !IsIconic(window_);
    if (seen && screen_.blinks() && blink_phase(at) != phase_) draw();
    std::optional<Micros> wake = deadline;
    if (auto blink = screen_.next_blink_redraw(at); blink && seen) wake = wake ? std::min(*wake, *blink) : *blink;
    // The sound device may want to be let go during the wait.
    if (auto again = tones_->idle(at)) wake = wake ? std::min(*wake, *again) : *again;
    DWORD timeout = INFINITE;
    if (wake) {
      // Rounded up, so the wait never ends just short of the moment.
      const auto left = std::max<std::int64_t>(0, (*wake - at).count());
      // Microseconds to milliseconds: 1500 left gives 2, not 1. The cap keeps a far deadline from
      // overflowing or turning into INFINITE, which is FFFFFFFFh.
      timeout = static_cast<DWORD>(std::min<std::int64_t>((left + 999) / 1000, 0x7FFFFFFF));
    }
    MSG message;
    // Waits only with an empty queue. MWMO_INPUTAVAILABLE makes the wait return also for input
    // that an earlier peek has seen but not removed, which would otherwise lie there until
    // something new came.
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE))
      MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        closed_ = true;
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Back to the top, where the press or the quit is returned.
    if (!presses_.empty() || closed_) continue;
    if (deadline && now() >= *deadline) return HostEvent{};
  }
}

}  // namespace

std::unique_ptr<Host> make_gdi_window_host() { return std::make_unique<GdiWindowHost>(); }

// Tries the finest awareness first and stops at the first that Windows accepts; where none can be
// set, nothing is reported. The constructor counts on this when it takes the monitor's work area
// as real pixels.
void become_dpi_aware() {
  using ContextFn = BOOL(WINAPI*)(HANDLE);
  if (const auto set = system_function<ContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, else the first version.
    if (set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))) ||
        set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3))))
      return;
  }
  using AwareFn = BOOL(WINAPI*)();
  if (const auto set = system_function<AwareFn>(L"user32.dll", "SetProcessDPIAware")) set();
}

}  // namespace kpg
