#include "host/window/window_host.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/screen_words.h"
#include "host/audio/bell.h"
#include "host/audio/sdl_tone_player.h"
#include "host/window/display_answer.h"
#include "host/window/key_mapping.h"
#include "host/window/lock_state.h"

namespace kpg {
namespace {

/// The 25-row screen at one multiple: 720 dots wide, 4:3.
constexpr int kBaseWidth = 720;
constexpr int kBaseHeight = 540;

Cp437Font required_font(int height) {
  std::optional<Cp437Font> font = Cp437Font::load(height);
  if (!font) throw std::runtime_error("no " + std::to_string(height) + "-line glyphs");
  return std::move(*font);
}

// The largest whole multiple of the 25-row screen that fits the desktop's
// usable area with a little room for the window's frame.
std::pair<int, int> default_window_size() {
  SDL_Rect usable{};
  int multiple = 1;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
    multiple = std::max(1, std::min(usable.w / kBaseWidth, usable.h * 9 / 10 / kBaseHeight));
  return {kBaseWidth * multiple, kBaseHeight * multiple};
}

// SDL's drivers that show nothing anyone can see; SDL falls back on one of
// them when no display answers, and a guide would wait there on a title
// nobody sees. Only SDL_VIDEODRIVER (a test) may ask for one.
bool is_invisible_driver(std::string_view name) {
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

// Whether the Wayland library has anywhere to look for a display: without
// XDG_RUNTIME_DIR (and no absolute WAYLAND_DISPLAY) it can only fail, and
// says so on standard error, where the failure below is told once.
bool wayland_reachable() {
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  if (display && display[0] == '/') return true;
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime;
}

// Why the driver's display is not to be opened: it was tried and kept
// silent (SDL would wait on it for ever); empty when it may be opened.
std::string silence_of(std::string_view driver) {
  const char* variable = driver == "x11" ? "DISPLAY" : driver == "wayland" ? "WAYLAND_DISPLAY" : nullptr;
  if (!variable) return {};
  const DisplayAnswer answer = driver == "x11" ? x_display_answer() : wayland_display_answer();
  if (answer != DisplayAnswer::kSilent) return {};
  const char* name = SDL_getenv(variable);
  const std::string text = silent_display_text(name && *name ? name : driver == "x11" ? "(DISPLAY)" : "wayland-0");
  // What else would find the display there waits on it too: the D-Bus
  // library, with no session bus named, asks the X display for one.
  unsetenv(variable);
  return text;
}

// The video subsystem on the first real driver that opens, or the one
// SDL_VIDEODRIVER names; throws with what went wrong when none does.
void open_video() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && *asked) {
    if (const std::string silence = silence_of(asked); !silence.empty())
      throw std::runtime_error("cannot open the display: " + silence);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      throw std::runtime_error(std::string("cannot open the display: ") + SDL_GetError());
    return;
  }
  std::string errors;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (!name || is_invisible_driver(name)) continue;
    if (std::string_view(name) == "wayland" && !wayland_reachable()) {
      errors += std::string(errors.empty() ? "" : "; ") + "wayland: no XDG_RUNTIME_DIR";
      continue;
    }
    if (const std::string silence = silence_of(name); !silence.empty()) {
      errors += std::string(errors.empty() ? "" : "; ") + name + ": " + silence;
      continue;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
    errors += std::string(errors.empty() ? "" : "; ") + name + ": " + SDL_GetError();
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  throw std::runtime_error("cannot open the display (no X or Wayland display could be reached" +
                           (errors.empty() ? std::string(")") : ": " + errors + ")"));
}

}  // namespace

WindowHost::WindowHost(Options options)
    : start_(std::chrono::steady_clock::now()),
      clock_(std::move(options.clock)),
      glyphs16_(required_font(16)),
      glyphs8_(required_font(8)),
      renderer_(glyphs16_, glyphs8_) {
  // A guide that waits for keys should let the desktop's screen saver run.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's class (X) and application id (Wayland) name the desktop
  // entry, so that the desktop shows the window under the launcher's icon
  // and name; a class the user sets is kept.
  setenv("SDL_VIDEO_X11_WMCLASS", KPG_APP_ID, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", KPG_APP_ID, 0);
  open_video();
  // The window sends small rectangles (a blinking cursor, one changed
  // cell); where the system has a framebuffer of its own it takes just
  // those, where a texture would be redrawn whole each time. Wayland has
  // none, so there SDL keeps its texture.
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "x11" || driver == "offscreen") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  auto [width, height] = options.width > 0 && options.height > 0 ? std::pair{options.width, options.height}
                                                                 : default_window_size();
  window_.reset(SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN));
  if (!window_) {
    std::string error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot open a window: " + error);
  }
  SDL_SetWindowMinimumSize(window_.get(), 320, 240);
  destroyed_watch_ = std::make_unique<DestroyedWindowWatch>(window_.get());
  full_screen_ = std::make_unique<FullScreen>(window_.get());
  // The printing keys other than letters give what the layout types.
  SDL_StartTextInput();
  tones_ = options.tones ? std::move(options.tones) : SdlTonePlayer::create();
  draw();
  give_window_icon(window_.get());
}

WindowHost::~WindowHost() {
  tones_.reset();
  staging_.reset();
  // A window destroyed from outside leaves requests on it that fail when
  // SDL closes its display connections, after it has put Xlib's default
  // error handler back, which would end the run with status 1. The run
  // ends anyway; the connections close with the process.
  if (destroyed_watch_->destroyed()) {
    static_cast<void>(window_.release());
    return;
  }
  window_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  destroyed_watch_.reset();
}

Micros WindowHost::now() {
  if (clock_) return clock_();
  return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now() - start_);
}

void WindowHost::bell() { tones_->start(kBellFrequency, bell_length(), now()); }

std::uint8_t WindowHost::initial_lock_flags() {
  if (const std::optional<std::uint8_t> flags = x11_lock_flags(window_.get())) return *flags;
  // Elsewhere the lock states reach SDL when the window gets the keyboard;
  // give the desktop a moment to hand it over.
  for (int tries = 0; tries < 20; ++tries) {
    SDL_PumpEvents();
    if (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_INPUT_FOCUS) break;
    SDL_Delay(5);
  }
  return lock_flags_for(static_cast<std::uint16_t>(SDL_GetModState()));
}

// --- Showing ---------------------------------------------------------------

void WindowHost::present(const DisplayView& view) {
  if (!screen_.take(view)) return;
  draw();
  // The screen in words first, for a screen reader that reads the title
  // when it changes.
  const std::string words = screen_words(screen_.shown());
  const std::string title = words.empty() ? std::string(kWindowTitle) : words + " \u2014 " + kWindowTitle;
  if (title != title_) {
    SDL_SetWindowTitle(window_.get(), title.c_str());
    title_ = title;
  }
}

void WindowHost::teletype(std::string_view text) {
  screen_.teletype(text, [this] { bell(); });
  draw();
}

void WindowHost::draw() {
  phase_ = blink_phase(now());
  send(renderer_.render(screen_.shown(), phase_), false);
}

void WindowHost::send(PixelRect changed, bool everything) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (!surface) return;
  if (surface != surface_ || surface->pixels != surface_pixels_ || surface->w != frame_.width() ||
      surface->h != frame_.height()) {
    if (!draw_on(surface)) return;
    everything = true;
    // Narrower than the 25-row screen's 9-dot cells: its 8-dot cells, at
    // one multiple and whole, rather than cut or squeezed.
    if (renderer_.set_narrow_cells(narrow_cells_for(surface->w))) renderer_.render(screen_.shown(), phase_);
  }
  const PixelRect out = everything ? frame_.show_all(renderer_.image()) : frame_.show(renderer_.image(), changed);
  if (out.empty()) return;
  SDL_Rect source{out.x, out.y, out.width, out.height};
  SDL_Rect target = source;
  if (staging_) SDL_BlitSurface(staging_.get(), &source, surface, &target);
  SDL_UpdateWindowSurfaceRects(window_.get(), &source, 1);
  ++updates_;
}

bool WindowHost::draw_on(SDL_Surface* surface) {
  staging_.reset();
  surface_ = surface;
  surface_pixels_ = surface->pixels;
  // Where the window's pixels are 0x00RRGGBB words (X11's usual 24-bit
  // visual, the offscreen driver), the frame is drawn in them: no second
  // copy of the window's size, no copy from one to the other.
  if (surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->pitch % 4 == 0 && !SDL_MUSTLOCK(surface)) {
    frame_.resize(surface->w, surface->h, static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4);
    return true;
  }
  frame_.resize(surface->w, surface->h);
  staging_.reset(SDL_CreateRGBSurfaceWithFormatFrom(frame_.data(), frame_.width(), frame_.height(), 32,
                                                    frame_.row_pixels() * 4, SDL_PIXELFORMAT_RGB888));
  return staging_ != nullptr;
}

// --- Waiting ---------------------------------------------------------------

std::optional<HostEvent> WindowHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: return HostEvent{HostEvent::kQuit, {}, 0};
    case SDL_SYSWMEVENT:
      destroyed_watch_->look_at(event);
      if (destroyed_watch_->destroyed()) return HostEvent{HostEvent::kQuit, {}, 0};
      return std::nullopt;
    case SDL_KEYDOWN: {
      keypad_text_due_ = is_keypad_key(event.key.keysym);
      if (is_full_screen_toggle(event.key.keysym)) {
        if (!event.key.repeat) full_screen_->toggle();
        return std::nullopt;
      }
      std::optional<KeyPress> press = key_press_for(event.key.keysym);
      if (!press || (event.key.repeat && acts_once(press->key))) return std::nullopt;
      return HostEvent{HostEvent::kKey, *press, 0};
    }
    case SDL_TEXTINPUT: {
      if (keypad_text_due_) {
        keypad_text_due_ = false;
        return std::nullopt;
      }
      for (const KeyPress& press : text_presses(event.text.text, static_cast<std::uint16_t>(SDL_GetModState())))
        typed_.push_back(press);
      if (typed_.empty()) return std::nullopt;
      const KeyPress first = typed_.front();
      typed_.pop_front();
      return HostEvent{HostEvent::kKey, first, 0};
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: send({}, true); break;
        default: break;
      }
      return std::nullopt;
    default: return std::nullopt;
  }
}

HostEvent WindowHost::wait_event(std::optional<Micros> deadline) {
  if (!typed_.empty()) {
    const KeyPress press = typed_.front();
    typed_.pop_front();
    return HostEvent{HostEvent::kKey, press, 0};
  }
  for (;;) {
    const Micros at = now();
    // A window nobody sees (hidden, minimised) blinks for nobody: it sleeps
    // until it shows again, when it is drawn whole and in the phase of then.
    const bool seen = !(SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
    if (seen && blink_phase(at) != phase_ && screen_.blinks()) draw();
    std::optional<Micros> wake = deadline;
    if (auto blink = screen_.next_blink_redraw(at); blink && seen) wake = wake ? std::min(*wake, *blink) : *blink;
    // The sound device may want to be let go during the wait.
    if (auto again = tones_->idle(at)) wake = wake ? std::min(*wake, *again) : *again;

    SDL_Event event;
    int got;
    if (!wake) {
      got = SDL_WaitEvent(&event);
    } else if (*wake <= at) {
      got = SDL_PollEvent(&event);
    } else {
      // Rounded up, so the wait never ends just short of the moment and
      // turns into a run of empty waits.
      const auto milliseconds = std::min<std::int64_t>((*wake - at).count() / 1000 + 1, INT_MAX);
      got = SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds));
    }
    if (got) {
      if (std::optional<HostEvent> result = handle(event)) return *result;
      // Destroyed from outside: a request on it failed while SDL read events.
      if (destroyed_watch_->destroyed()) return HostEvent{HostEvent::kQuit, {}, 0};
      continue;
    }
    if (deadline && now() >= *deadline) return HostEvent{};
    if (!wake) SDL_Delay(10);  // SDL_WaitEvent failed: do not spin on the failure
  }
}

std::unique_ptr<Host> make_window_host() { return std::make_unique<WindowHost>(); }

}  // namespace kpg
