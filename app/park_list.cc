// The park list: two columns of 42 names on page 0, a pointer moved by the
// arrow keys, a tone for every handled key.
#include "app/guide.h"

namespace kpg {
namespace {

constexpr std::string_view kPointer = "\x10";
constexpr std::uint8_t kListShiftFlags = kCapsLockFlag;  // Caps Lock on, all else off

const std::string kEsc = key_text(kEscapeCode);
const std::string kEnter = key_text(kEnterCode);
const std::string kUp = key_text(kUpScan);
const std::string kDown = key_text(kDownScan);
const std::string kRight = key_text(kRightScan);
const std::string kLeft = key_text(kLeftScan);

/// Where the pointer stands for `place`: before the names of the left
/// column, or in column 40, before those of the right.
TextCursor pointer_position(std::int16_t place) {
  if (place <= 42) return {place, 1};
  return {place - 42, 40};
}

/// The list's role, once the pointer is drawn: the park it points at.
void tell_pointed(Guide& guide) {
  guide.console.set_screen_role(ScreenRole::list(guide.parks[guide.selected_park].name));
}

void draw_list(Guide& guide, bool clear_first) {
  Console& console = guide.console;
  console.set_line_label(kTitleLabel);  // drawing the list comes before the key loop
  if (clear_first) console.clear_screen();
  for (int slot = 1; slot <= guide.parks.park_count; ++slot) {
    if (slot <= 42) {
      console.move_cursor(slot, 2);
    } else {
      console.move_cursor(slot - 42, 41);
    }
    console.print_text(guide.parks[slot].name);
  }
  console.flush_keyboard();
  guide.selected_park = 1;
  console.move_cursor(1, 1);
  console.set_color(9);
  console.print_text(kPointer);
  tell_pointed(guide);
}

/// Moves the selection for an arrow key; false for any other key.
bool move_selection(std::int16_t& place, const std::string& key) {
  if (key == kUp) {
    --place;
    if (place == 42) place = 84;
    if (place == 0) place = 42;
  } else if (key == kDown) {
    ++place;
    if (place == 43) place = 1;
    if (place == 85) place = 43;
  } else if (key == kRight) {
    place = static_cast<std::int16_t>(place + 42);
    if (place > 84) place = static_cast<std::int16_t>(place - 84);
  } else if (key == kLeft) {
    place = static_cast<std::int16_t>(place - 42);
    if (place < 1) place = static_cast<std::int16_t>(place + 84);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void browse_parks(Guide& guide) {
  Console& console = guide.console;
  draw_list(guide, true);
  for (;;) {
    console.set_line_label(kKeyLoopLabel);
    const std::uint8_t saved_shift_flags = console.get_shift_flags();
    console.set_shift_flags(kListShiftFlags);
    const std::string key = console.wait_key();
    console.set_shift_flags(saved_shift_flags);

    TextCursor pointer = pointer_position(guide.selected_park);
    console.move_cursor(pointer.row, pointer.column);
    console.print_text(" ");

    if (key == kEsc) exit_guide(guide);
    if (key == "S") {
      run_search(guide);
    } else if (move_selection(guide.selected_park, key)) {
      // moved; the tone follows
    } else if (key == kEnter) {
      if (show_park_details(guide)) {
        draw_list(guide, false);  // the map view left page 0 blank
        continue;
      }
    } else {
      console.play_tone(400, 2);
    }

    console.play_tone(37 * guide.selected_park, 0.75f);
    pointer = pointer_position(guide.selected_park);
    console.set_color(9);
    console.move_cursor(pointer.row, pointer.column);
    console.print_text(kPointer);
    tell_pointed(guide);
    console.set_color(7);
    console.flush_keyboard();
  }
}

}  // namespace kpg
