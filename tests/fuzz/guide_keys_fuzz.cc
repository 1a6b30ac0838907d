// Drives the whole guide on the headless host over the bundled data with
// arbitrary keys: the title and the help, the list, a park's page, the map,
// the search with its line editor, and keys that arrive while tones sound
// and pauses run. Every byte is one key (its low six bits) and when it
// arrives (its high two bits): once the guide waits for a key, or at once,
// 30 ms or 700 ms after the key before, during whatever the guide is doing.
// The first byte chooses the lock states at start and whether the display
// has the graphics mode.
//
// With the bundled data no key can cause an error, so a run ends only with
// Esc in the list (status 0), with Ctrl+Break in the search's line editor
// (status 1, "*Break*"), without the graphics mode with the map's fatal
// report, or waiting for a key the input no longer has; a crash, a hang, a
// sanitizer report, any other report or any other ending is a fault.
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/guide.h"
#include "host/headless/headless_host.h"

namespace {

constexpr std::string_view kKeys[] = {
    "h", "H", "s", "S", "m", "M", "x", "q", "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", "-", "+", ".", "e", "&", "o", " ", ",", "<ret>", "<esc>", "<up>", "<down>", "<left>", "<right>",
    "<home>", "<end>", "<pageup>", "<pagedown>", "<ins>", "<del>", "<backspace>", "<tab>", "<s-tab>", "<c-left>",
    "<c-right>", "<c-end>", "<f1>", "<f10>", "<c-c>", "<break>", "<a-x>", "<c-a>", "<s-up>", "<capslock>",
    "<numlock>", "<kp5>", "<kp+>", "<kpenter>", "<shift>", "<s-s>", "<c-s>", "<a-m>", "<a-s>", "<f12>",
    "<kp.>", "<scrolllock>",
};
static_assert(std::size(kKeys) == 64, "one key for each value of six bits");

/// When a key arrives after the one before, for the keys that do not wait
/// for the guide to ask: at once, within a tone, within the 3 s pause.
constexpr kpg::Micros kDelays[] = {kpg::Micros(0), kpg::Micros(30'000), kpg::Micros(700'000)};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t setup = data[0];
  kpg::HeadlessHost host;
  host.keep_only_last_frame_shape();  // a copy of every frame would cost most of the run
  host.set_initial_lock_flags(static_cast<std::uint8_t>(setup & 0x70));
  host.set_can_show_graphics((setup & 0x80) == 0);
  for (std::size_t i = 1; i < size; ++i) {
    const std::string_view key = kKeys[data[i] & 0x3F];
    const int when = data[i] >> 6;
    if (when == 0) {
      host.type(key);
    } else {
      host.type_after(kDelays[when - 1], key);
    }
  }
  kpg::Console console(host, KPG_FUZZ_DATA_FOLDER);
  const kpg::ProgramEnd end = kpg::run_program(console);
  // Without the graphics mode the map cannot be shown: the fatal report.
  const bool graphics = (setup & 0x80) == 0;
  const bool expected_message =
      end.message.empty() || end.message == "*Break*" ||
      (!graphics && end.message.starts_with("Illegal function call in line 1 of module KSTVPK20"));
  if (!expected_message) std::abort();
  if (end.status == kpg::HeadlessHost::kScriptExhausted) {
    // Waiting for a key on a screen of the guide's sizes (or the report's).
    const kpg::HeadlessHost::Frame& frame = host.last_frame();
    const bool text = frame.mode == kpg::kTextMode && frame.columns == 80 && (frame.rows == 25 || frame.rows == 43);
    if (!text && frame.mode != kpg::kGraphicsMode) std::abort();
    return 0;
  }
  if (end.status != (end.message.empty() ? 0 : 1)) std::abort();
  return 0;
}
