// The host that presents the console in a web page, compiled to
// WebAssembly.
//
// The page's script (page.js) owns the browser's side: the canvas, the key
// events, the audio scheduling and the screen-reader text. This host draws
// the adapter's picture with the pixel layer the window uses too
// (host/pixels), hands its pixels to the canvas, answers the page's
// questions for the shown area and each tone's samples by the window's
// rules, turns key events into presses, and waits by giving control
// back to the browser (Asyncify) until a key arrives, the caller's
// deadline passes or the next blink change is due, so a waiting page costs
// nothing beyond the blink.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "graphics/cp437_font.h"
#include "host/web/screen_text.h"
#include "host/web/web_keys.h"
#include "host/pixels/blink.h"
#include "host/pixels/blinking_screen.h"
#include "host/pixels/screen_renderer.h"

namespace kpg {

class WebHost : public Host {
 public:
  /// Uses the glyphs bundled with the page.
  WebHost();

  Micros now() override;
  /// Key presses or the deadline; a page is never closed from inside, so
  /// there is no kQuit.
  HostEvent wait_event(std::optional<Micros> deadline) override;
  void present(const DisplayView& view) override;
  bool can_show_text(int, int) override { return true; }
  void start_tone(int frequency_hz, Micros length, Micros begins) override;
  void stop_tone() override;
  /// The bell's tone (host/audio/bell.h).
  void bell() override;
  /// Shown at 80 x 25 from the top-left until the program's own screens
  /// replace it.
  void teletype(std::string_view text) override;
  /// Shows what was presented since the program last gave the page control;
  /// for the end of a run, after which nothing waits.
  void show_presented();

 private:
  /// Notes that the screen changed. The browser shows nothing while the
  /// program runs, so what is presented is drawn when the program gives the
  /// page control (a wait that yields, the end): a run of screens between
  /// two such waits, the blank one the host starts with among them, costs
  /// one drawing.
  void show();
  /// The screen as text can be read: on the graphics screen, its printed
  /// text in the cells.
  ShownScreen readable() const;
  /// Renders at the present blink phase and sends what changed to the canvas.
  void draw();

  Cp437Font glyphs16_;
  Cp437Font glyphs8_;
  ScreenRenderer renderer_;
  BlinkingScreen screen_;
  BlinkPhase phase_;
  std::vector<std::uint32_t> rgba_;  ///< the picture as the canvas takes it (RGBA bytes)
  BrowserKeyboard keyboard_;
  std::vector<KeyPress> pending_;   ///< presses of one event not yet handed out
  Announcer announcer_;
  GraphicsScreen::PrintedText printed_{};  ///< the graphics screen's text when last presented
  bool unshown_ = false;  ///< presented since last drawn
};

}  // namespace kpg
