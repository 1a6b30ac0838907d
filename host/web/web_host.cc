#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console/console.h"
#include "host/audio/bell.h"
#include "host/audio/joined_wave.h"
#include "host/pixels/shown_area.h"
#include "host/web/screen_text.h"

// The page's side, in page.js (guidePage). Pointers are into the module's
// memory; strings are UTF-8.
EM_JS(void, page_paint, (int width, int height, const std::uint8_t* rgba, int x, int y, int w, int h),
      { guidePage.paint(width, height, rgba, x, y, w, h); });
EM_JS(void, page_set_text, (const char* text), { guidePage.setText(UTF8ToString(text)); });
EM_JS(void, page_announce, (const char* words), { guidePage.announce(UTF8ToString(words)); });
EM_JS(void, page_waits_for_key, (), { guidePage.waitsForKey(); });
EM_JS(void, page_set_screen_state, (int number, int any_key, int help),
      { guidePage.setScreenState(number !== 0, any_key !== 0, help !== 0); });
EM_JS(int, page_take_key, (char* code, int code_size, char* key, int key_size),
      { return guidePage.takeKey(code, code_size, key, key_size); });
EM_JS(void, page_key_flags, (int taken, int shift, int ctrl, int alt, int caps_lock, int num_lock, int repeat), {
  guidePage.keyFlags({taken, shift, ctrl, alt, capsLock: caps_lock, numLock: num_lock, repeat});
});
EM_ASYNC_JS(void, page_wait_input, (double milliseconds), { await guidePage.waitInput(milliseconds); });
EM_JS(void, page_tone, (int frequency, double begins_seconds, double length_seconds),
      { guidePage.tone(frequency, begins_seconds, length_seconds); });
EM_JS(void, page_stop_tone, (), { guidePage.stopTone(); });
EM_JS(int, page_area_width, (), { return guidePage.areaWidth(); });

// The page's question to the program: where a picture of `dots` x `lines`
// goes in its area of `width` x `height` units, by the rule the window
// follows too. x, y, width, height, in memory the page reads at once.
extern "C" EMSCRIPTEN_KEEPALIVE const int* guide_shown_area(int dots, int lines, int width, int height) {
  static int area[4];
  const kpg::PixelRect shown = kpg::shown_area(dots, lines, width, height);
  area[0] = shown.x;
  area[1] = shown.y;
  area[2] = shown.width;
  area[3] = shown.height;
  return area;
}

// The page's tones: each one's samples at the page's audio rate, by the
// rule the window's sound stream follows; with `joins` the tone follows
// the last one made here without a gap. Valid until the next call. The
// wave is the page's one audio output's, so it lives as long as the page.
extern "C" EMSCRIPTEN_KEEPALIVE const float* guide_tone_samples(int frequency, int count, int rate, int joins) {
  static std::optional<kpg::JoinedWave> wave;
  static std::vector<float> samples;
  if (!wave || wave->sample_rate() != rate) wave.emplace(rate);
  samples.resize(static_cast<std::size_t>(std::max(count, 0)));
  wave->fill_tone(frequency, joins != 0, samples);
  return samples.data();
}

namespace kpg {
namespace {


// The flags page.js returns with a key, which it is told at the start.
enum KeyFlag : int {
  // One bit each, matching page.js. The taken bit tells a plain key without modifiers from no key
  // at all, which is 0.
  kKeyTaken = 1, kShift = 2, kCtrl = 4, kAlt = 8, kCapsLock = 16, kNumLock = 32, kRepeat = 64,
};

Cp437Font bundled_font(int height) {
  std::optional<Cp437Font> font = Cp437Font::load(height);
  if (!font) throw std::runtime_error("the page has no glyphs");
  return std::move(*font);
}

// The shortest wait that is announced: a deadline 1.5 s away is, one 0.3 s away is not.
constexpr Micros kAnnouncedWait{1'000'000};

double seconds(Micros time) { return static_cast<double>(time.count()) / 1e6; }

}  // namespace

WebHost::WebHost()
    : glyphs16_(bundled_font(16)),
      glyphs8_(bundled_font(8)),
      renderer_(glyphs16_, glyphs8_) {
  page_key_flags(kKeyTaken, kShift, kCtrl, kAlt, kCapsLock, kNumLock, kRepeat);
  show();
}

Micros WebHost::now() {
  // The page's clock, in milliseconds since the page was opened.
  return Micros(static_cast<std::int64_t>(emscripten_get_now() * 1000.0));
}

// The beginning is a moment on the clock of now(), not a delay, so bell() passes now() itself.
void WebHost::start_tone(int frequency_hz, Micros length, Micros begins) {
  page_tone(frequency_hz, seconds(begins), seconds(length));
}

void WebHost::stop_tone() { page_stop_tone(); }

void WebHost::bell() { start_tone(kBellFrequency, bell_length(), now()); }

// --- Showing ---------------------------------------------------------------

void WebHost::present(const DisplayView& view) {
  if (!screen_.take(view)) return;
  // Kept because the view is gone when wait_event() reads the screen again. Text screens leave the
  // old value, which readable() passes over by checking the mode.
  if (view.mode == kGraphicsMode && view.graphics) printed_ = view.graphics->printed_text();
  show();
}

ShownScreen WebHost::readable() const {
  // A copy, so that the text put into the cells stays out of the picture draw() renders.
  ShownScreen screen = screen_.shown();
  if (screen.mode == kGraphicsMode) put_printed_text(screen, printed_);
  return screen;
}

void WebHost::teletype(std::string_view text) {
  screen_.teletype(text, [this] { bell(); });
  show();
}

void WebHost::show() { unshown_ = true; }

void WebHost::show_presented() {
  if (!unshown_) return;
  unshown_ = false;
  draw();
  const ShownScreen shown = readable();
  const std::string text = screen_text(shown);
  page_set_text(text.c_str());
  const ScreenAsks asks = screen_asks(shown);
  page_set_screen_state(asks.number ? 1 : 0, asks.any_key ? 1 : 0, asks.help ? 1 : 0);
}

void WebHost::draw() {
  phase_ = blink_phase(now());
  renderer_.set_narrow_cells(narrow_cells_for(page_area_width()));
  const PixelRect changed = renderer_.render(screen_.shown(), phase_);
  const ScreenImage& image = renderer_.image();
  if (changed.empty()) return;
  rgba_.resize(static_cast<std::size_t>(image.width() * image.height()));
  for (int y = changed.y; y < changed.y + changed.height; ++y) {
    const std::span<const std::uint32_t> row = image.row(y);
    std::uint32_t* out = rgba_.data() + static_cast<std::size_t>(y * image.width() + changed.x);
    // Red, green, blue and an opaque alpha in that order of bytes: one word
    // each, as WebAssembly's memory is little-endian.
    for (int x = changed.x; x < changed.x + changed.width; ++x) {
      const std::uint32_t pixel = row[static_cast<std::size_t>(x)];
      *out++ = 0xFF000000u | (pixel & 0xFFu) << 16 | (pixel & 0xFF00u) | (pixel >> 16 & 0xFFu);
    }
  }
  page_paint(image.width(), image.height(), reinterpret_cast<const std::uint8_t*>(rgba_.data()), changed.x, changed.y,
             changed.width, changed.height);
}

// --- Waiting ---------------------------------------------------------------

HostEvent WebHost::wait_event(std::optional<Micros> deadline) {
  // A screen is announced when the guide waits on it for a key or a while,
  // not for the moments of a tone or of the search's run through the parks.
  if (!deadline || *deadline - now() >= kAnnouncedWait) {
    // Such a wait gives the page control: drawn now, before the words
    // change the page, the drawing finds the page's layout up to date.
    show_presented();
    const std::string words = announcer_.at_wait(readable());
    if (!words.empty()) page_announce(words.c_str());
  }
  // The page hands over the keys of a tap one at a time, each when the
  // guide waits for it, as the guide drops keys typed while it works.
  if (!deadline) page_waits_for_key();
  for (;;) {
    char code[32];
    char key[32];
    while (pending_.empty()) {
      const int flags = page_take_key(code, sizeof code, key, sizeof key);
      if (!(flags & kKeyTaken)) break;
      BrowserKey event{code, key, (flags & kShift) != 0, (flags & kCtrl) != 0, (flags & kAlt) != 0,
                       (flags & kCapsLock) != 0, (flags & kNumLock) != 0, (flags & kRepeat) != 0};
      pending_ = keyboard_.presses_for(event);
    }
    if (!pending_.empty()) {
      const KeyPress press = pending_.front();
      pending_.erase(pending_.begin());
      return HostEvent{HostEvent::kKey, press, 0};
    }
    const Micros at = now();
    // A resize of the page wakes the wait too: the 25 rows may take
    // narrow cells now, or give them up.
    if ((blink_phase(at) != phase_ && screen_.blinks()) ||
        renderer_.set_narrow_cells(narrow_cells_for(page_area_width())))
      draw();
    if (deadline && at >= *deadline) return HostEvent{};
    std::optional<Micros> wake = deadline;
    if (auto blink = screen_.next_blink_redraw(at)) wake = wake ? std::min(*wake, *blink) : *blink;
    // The browser shows the page only while the program waits; a wait that
    // ends at once (the console looking for a break key) gives it nothing.
    show_presented();
    // Rounded up, so the wait never ends just short of the moment.
    page_wait_input(wake ? std::ceil(static_cast<double>((*wake - at).count()) / 1000.0) : -1.0);
  }
}

}  // namespace kpg
