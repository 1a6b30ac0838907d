/*
 * Holds one current screen, replaced by console views or teletype output through show(), which
 * also sets the blink flags next_blink_redraw() reads.
 */
#include "host/pixels/blinking_screen.h"

#include <utility>

#include "host/pixels/blink.h"
#include "host/pixels/screen_renderer.h"

namespace kpg {

BlinkingScreen::BlinkingScreen() { show(teletype_.shown()); }

bool BlinkingScreen::take(const DisplayView& view) {
  // The generation counts only while the console shows, so after teletype() the same view is taken
  // again.
  if (showing_console_ && view.generation == shown_.generation) return false;
  showing_console_ = true;
  show(ShownScreen::from(view));
  return true;
}

void BlinkingScreen::teletype(std::string_view text, const std::function<void()>& bell) {
  teletype_.write(text, bell);
  showing_console_ = false;
  show(teletype_.shown());
}

void BlinkingScreen::show(ShownScreen screen) {
  shown_ = std::move(screen);
  cursor_blinks_ = shown_.mode == kTextMode && shown_.cursor.visible &&
                   cursor_lines(shown_.cursor.start_line, shown_.cursor.stop_line,
                                text_geometry(shown_.columns, shown_.rows).cell_height)
                       .has_value();
  characters_blink_ = shown_.has_blinking_characters();
}

std::optional<Micros> BlinkingScreen::next_blink_redraw(Micros at) const {
  // The cursor goes first: it turns every 8 frames, characters every 16, so a character change, as
  // at frame 16, is a cursor change too.
  if (cursor_blinks_) return next_blink_change(at, true);
  if (characters_blink_) return next_blink_change(at, false);
  return std::nullopt;
}

}  // namespace kpg
