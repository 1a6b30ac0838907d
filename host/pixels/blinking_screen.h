// What a host that draws the screen in pixels (the window, the web page)
// shows: the console's view, or before it the page of plain output, and
// what of it blinks.
//
// One rule for every such host: a view already shown is not taken again,
// and whether the cursor or characters blink, and so when the picture
// next changes on its own, follows from what is shown.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "console/host.h"
#include "console/shown_screen.h"
#include "console/teletype_page.h"

namespace kpg {

class BlinkingScreen {
 public:
  /// Shows the blank page of plain output, as the program finds it.
  BlinkingScreen();

  /// Takes the console's view; false when it is the one already shown.
  bool take(const DisplayView& view);
  /// Writes plain output on the page shown before the program's own
  /// screens, and shows that page; `bell` rings for code 7.
  void teletype(std::string_view text, const std::function<void()>& bell);

  const ShownScreen& shown() const { return shown_; }
  /// Whether the cursor or any character blinks.
  bool blinks() const { return cursor_blinks_ || characters_blink_; }
  /// The first moment after `at` at which blinking changes the picture
  /// (the cursor's phase when it blinks, else the characters'); none when
  /// nothing blinks.
  std::optional<Micros> next_blink_redraw(Micros at) const;

 private:
  void show(ShownScreen screen);

  ShownScreen shown_;
  bool showing_console_ = false;
  bool cursor_blinks_ = false;
  bool characters_blink_ = false;
  TeletypePage teletype_;
};

}  // namespace kpg
