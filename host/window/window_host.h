// The host that presents the console in a desktop window through SDL2.
//
// The window shows the adapter's picture (text cells with the PC's glyphs
// and colours, or the 320 x 200 graphics screen) scaled as a monitor shows
// it, and takes key presses by their place on the keyboard. It keeps a copy
// of what it shows so that it can redraw by itself: when a blink phase
// turns, and when the window is resized or uncovered. Waiting costs
// nothing beyond those redraws: the host sleeps in SDL until an event
// arrives, the caller's deadline passes or the next blink change is due.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/shown_screen.h"
#include "graphics/cp437_font.h"
#include "host/audio/tone_player.h"
#include "host/pixels/blink.h"
#include "host/pixels/blinking_screen.h"
#include "host/window/destroyed_window_watch.h"
#include "host/window/full_screen.h"
#include "host/pixels/screen_renderer.h"
#include "host/window/window_frame.h"
#include "host/window/window_icon.h"

namespace kpg {

/// The window's title; the program's screens put their words before it
/// (console/screen_words.h).
inline constexpr const char* kWindowTitle = "Kestovarrien Provincial Parks Guide";

class WindowHost : public Host {
 public:
  struct Options {
    /// The window's size in pixels; zero: the largest whole multiple of the
    /// 25-row screen (720 x 540) that fits the desktop.
    int width = 0;
    int height = 0;
    /// What sounds the tones; null: the sound device, or silence without one.
    std::unique_ptr<TonePlayer> tones;
    /// The host's time; empty: the steady clock since the window opened.
    /// A test's clock stands still between its steps, so a wait whose
    /// deadline has come returns at once.
    std::function<Micros()> clock;
  };

  /// Opens the window (SDL's video driver is SDL's choice, or the one
  /// SDL_VIDEODRIVER names). Throws std::runtime_error when no window can
  /// be opened or the system has no 8- and 16-line console font.
  explicit WindowHost(Options options);
  WindowHost() : WindowHost(Options{}) {}
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  Micros now() override;
  /// Key presses, the window closed (kQuit, status 0), or the deadline.
  /// Alt+Enter toggles full screen and is not reported.
  HostEvent wait_event(std::optional<Micros> deadline) override;
  void present(const DisplayView& view) override;
  bool can_show_text(int, int) override { return true; }
  void start_tone(int frequency_hz, Micros length, Micros begins) override {
    tones_->start(frequency_hz, length, begins);
  }
  void stop_tone() override { tones_->stop(); }
  /// The 400 Hz beep of 66 tone units (about 113 ms).
  void bell() override;
  /// Shown at 80 x 25 from the top-left, as a console would, until the
  /// program's own screens replace it.
  void teletype(std::string_view text) override;
  std::uint8_t initial_lock_flags() override;

  /// What is drawn now: the adapter's picture and the window's pixels.
  const ScreenImage& image() const { return renderer_.image(); }
  const WindowFrame& frame() const { return frame_; }
  const ShownScreen& shown() const { return screen_.shown(); }
  SDL_Window* window() const { return window_.get(); }
  bool full_screen() const { return full_screen_->on(); }
  /// How many times the window's pixels were sent to the display (any thread may ask).
  std::uint64_t updates() const { return updates_.load(); }

 private:
  /// Renders the shown screen at the present blink phase and sends what
  /// changed to the window.
  void draw();
  void send(PixelRect changed, bool everything);
  /// Makes the frame draw into the window's (new) surface, or into pixels
  /// of its own copied to it when the surface's format is another; false
  /// when neither can be had.
  bool draw_on(SDL_Surface* surface);
  /// What an event means for the waiting caller; none to wait on.
  std::optional<HostEvent> handle(const SDL_Event& event);

  std::chrono::steady_clock::time_point start_;
  std::function<Micros()> clock_;
  std::unique_ptr<TonePlayer> tones_;
  Cp437Font glyphs16_;
  Cp437Font glyphs8_;
  struct SdlDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
  };
  std::unique_ptr<SDL_Window, SdlDeleter> window_;
  std::unique_ptr<DestroyedWindowWatch> destroyed_watch_;
  std::unique_ptr<FullScreen> full_screen_;
  SDL_Surface* surface_ = nullptr;        ///< the window's surface the frame draws for
  void* surface_pixels_ = nullptr;        ///< its pixels then
  std::unique_ptr<SDL_Surface, SdlDeleter> staging_;  ///< wraps frame_'s own pixels for blitting, where it has them
  ScreenRenderer renderer_;
  WindowFrame frame_;
  BlinkingScreen screen_;
  BlinkPhase phase_;
  /// Presses from one text event beyond the first, handed out before the
  /// next event is looked at.
  std::deque<KeyPress> typed_;
  /// A keypad key went down and its text, if it types one (a digit with
  /// Num Lock on, an operator), is yet to come: that text is the key's,
  /// already given as the keypad key, and is not typed again.
  bool keypad_text_due_ = false;
  std::atomic<std::uint64_t> updates_ = 0;  ///< read by benchmarks from other threads
  std::string title_ = kWindowTitle;
};

/// The window host with its defaults, for main.
std::unique_ptr<Host> make_window_host();

}  // namespace kpg
