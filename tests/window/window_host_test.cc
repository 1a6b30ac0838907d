#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <SDL.h>

#include "app/guide.h"
#include "console/console.h"
#include "tests/support/scenario.h"
#include "tests/window/window_test_support.h"

namespace kpg {
namespace {

using testing::glyphs;
using testing::offscreen_window;
using testing::RecordingTones;
using testing::shows_glyph;

const Rgb8 kBlack{0, 0, 0};
const Rgb8 kGrey{0xAA, 0xAA, 0xAA};

class WindowHostTest : public ::testing::Test {
 protected:
  void open(int width, int height) {
    host = offscreen_window(width, height, tones);
    // What the window itself brings first (shown, exposed) is not the test's.
    while (host->wait_event(host->now()).kind != HostEvent::kTimeout) {
    }
  }
  void push_key(SDL_Scancode scancode, std::uint16_t mod = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.windowID = SDL_GetWindowID(host->window());
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = mod;
    ASSERT_EQ(1, SDL_PushEvent(&event));
  }
  void push_text(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(host->window());
    std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
    ASSERT_EQ(1, SDL_PushEvent(&event));
  }
  /// Names of the key presses waiting, up to the first timeout.
  std::string keys_waiting() {
    std::string names;
    for (;;) {
      HostEvent event = host->wait_event(host->now());
      if (event.kind != HostEvent::kKey) return names;
      names += key_name(event.key);
    }
  }

  std::vector<RecordingTones::Tone> tones;
  std::unique_ptr<WindowHost> host;
};

TEST_F(WindowHostTest, TitleShowsTheFontsGlyphsInItsCells) {
  // The title as the guide draws it, stopped at its key wait.
  testing::Scenario scenario;
  scenario.run();
  open(720, 540);
  host->present(scenario.console().view());

  const ScreenImage& image = host->image();
  ASSERT_EQ(720, image.width());
  ASSERT_EQ(400, image.height());
  const TextGeometry geometry = text_geometry(80, 25);
  struct Case {
    int row, column;
    std::uint8_t character;
  };
  const Case cases[] = {
      {2, 21, ' '}, {2, 22, 'K'}, {2, 34, ' '}, {2, 35, 'P'}, {2, 56, 'e'}, {2, 57, ' '},
      {3, 36, 'V'}, {3, 44, '2'}, {10, 18, 'P'}, {10, 60, '.'},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(shows_glyph(image, geometry, c.row, c.column, c.character, kGrey, kBlack));

  // At one multiple the window shows each dot and each line once, centred
  // between black bands.
  const WindowFrame& frame = host->frame();
  ASSERT_EQ((PixelRect{0, 70, 720, 400}), frame.area());
  for (int y = 0; y < 540; ++y) {
    const bool picture = y >= 70 && y < 470;
    for (int x = 21 * 9; x < 56 * 9; ++x)
      ASSERT_EQ(picture ? image.pixel(x, y - 70) : 0u, frame.pixel(x, y)) << x << ", " << y;
  }
}

// The window's title carries the screen's words, from its role, for a
// screen reader that reads the title when it changes.
TEST_F(WindowHostTest, TheTitleCarriesTheScreensWords) {
  open(720, 540);
  EXPECT_STREQ(kWindowTitle, SDL_GetWindowTitle(host->window()));
  testing::Scenario scenario;
  scenario.write_parks({{"Alder Lake", 1, 1, 300, 20}, {"Birch Point", 1, 1, 10, 10}});
  scenario.host.type("x<down>");
  scenario.run();  // stopped at the list's wait, on the second park
  host->present(scenario.console().view());
  EXPECT_EQ(std::string("Birch Point \u2014 ") + kWindowTitle, SDL_GetWindowTitle(host->window()));
}

// In a window narrower than 720 pixels (640 x 480) the 25-row screen has
// 8-dot cells: 640 x 400, shown whole at one multiple, not squeezed or cut;
// back in a wider window it has its 9-dot cells again.
TEST_F(WindowHostTest, NarrowerThanNineDotCellsTheTitleHasEightDotCellsAtOneMultiple) {
  testing::Scenario scenario;
  scenario.run();
  struct Case {
    int width, height;
    int image_width;
    PixelRect area;
  } cases[] = {
      {640, 480, 640, {0, 40, 640, 400}},
      {719, 540, 640, {39, 70, 640, 400}},
      {720, 540, 720, {0, 70, 720, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    open(c.width, c.height);
    host->present(scenario.console().view());
    const ScreenImage& image = host->image();
    ASSERT_EQ(c.image_width, image.width());
    ASSERT_EQ(400, image.height());
    EXPECT_EQ(c.area, host->frame().area());
    const TextGeometry geometry = text_geometry(80, 25, c.image_width == 640);
    for (auto [column, character] : {std::pair{22, 'K'}, std::pair{35, 'P'}, std::pair{56, 'e'}})
      EXPECT_TRUE(shows_glyph(image, geometry, 2, column, static_cast<std::uint8_t>(character), kGrey, kBlack))
          << column;
    // Each dot once: the picture's pixel where the window shows it.
    const PixelRect area = host->frame().area();
    for (int x = 0; x < image.width(); x += 7)
      ASSERT_EQ(image.pixel(x, 20), host->frame().pixel(area.x + x, area.y + 20)) << x;
  }
}

TEST_F(WindowHostTest, MapDotIsTwentyOnePixelsAtFourColumnsAndFiveRowsEach) {
  // The guide run to its map of park 1, stopped at the map's key wait.
  testing::Scenario scenario;
  std::vector<ParkRecord> parks = testing::numbered_parks(84);
  parks[0].map_x = 150;
  parks[0].map_y = 90;
  scenario.write_parks(parks);
  scenario.copy_bundled_map();
  scenario.host.type("x<ret>M");
  scenario.run();
  const DisplayView view = scenario.console().view();
  ASSERT_EQ(kGraphicsMode, view.mode);
  ASSERT_NE(nullptr, view.graphics);

  open(1280, 1024);
  host->present(view);
  ASSERT_EQ((PixelRect{0, 12, 1280, 1000}), host->frame().area());
  const GraphicsScreen& map = *view.graphics;
  for (int dy = 0; dy < 5; ++dy) {
    for (int dx = 0; dx < 5; ++dx) {
      const int x = 150 + dx, y = 90 + dy;
      const bool corner = (dx == 0 || dx == 4) && (dy == 0 || dy == 4);
      const Rgb8 wanted = corner ? register_colour(map.registers()[map.pixel(x, y)]) : Rgb8{255, 0, 0};
      if (corner) {
        EXPECT_NE((Rgb8{255, 0, 0}), wanted) << "the bundled map has no red at the dot's corners";
      }
      // Dot x covers window columns 4x to 4x + 3; line y the rows 12 + 5y
      // to 12 + 5y + 4.
      for (int wy = 12 + 5 * y; wy < 12 + 5 * y + 5; ++wy)
        for (int wx = 4 * x; wx < 4 * x + 4; ++wx)
          EXPECT_EQ(pack_rgb(wanted), pack_rgb(host->frame().rgb(wx, wy)))
              << "map pixel (" << x << ", " << y << ") at window (" << wx << ", " << wy << ")";
    }
  }
}

TEST_F(WindowHostTest, ResizedWindowShowsTheScreenAtTheNewMultiple) {
  open(720, 540);
  Console console(*host);
  console.set_text_size(80, 43);
  console.print_text("Resized");
  host->present(console.view());
  ASSERT_EQ((PixelRect{40, 95, 640, 350}), host->frame().area());

  SDL_SetWindowSize(host->window(), 1400, 1000);
  host->wait_event(host->now());
  ASSERT_EQ(1400, host->frame().width());
  ASSERT_EQ(1000, host->frame().height());
  // Two columns a dot; three rows a line would be nearer 4:3 but 1050 rows
  // do not fit, so two.
  EXPECT_EQ((PixelRect{60, 150, 1280, 700}), host->frame().area());
  // The R of row 1, column 1, each of its dots two window pixels square.
  const Cp437Font& font = glyphs(8);
  for (int line = 0; line < 8; ++line)
    for (int dot = 0; dot < 8; ++dot) {
      const bool set = (font.row_bits('R', line) >> (7 - dot)) & 1;
      for (int y = 150 + 2 * line; y < 150 + 2 * line + 2; ++y)
        for (int x = 60 + 2 * dot; x < 60 + 2 * dot + 2; ++x)
          EXPECT_EQ(set ? kGrey : kBlack, host->frame().rgb(x, y)) << dot << ", " << line;
    }
  EXPECT_EQ(kBlack, host->frame().rgb(59, 155)) << "the border stays black";
  EXPECT_EQ(kBlack, host->frame().rgb(65, 149)) << "the band above stays black";
}

TEST_F(WindowHostTest, TeletypeShowsPlainTextAtTheTopLeft) {
  open(720, 540);
  host->teletype("This program requires EGA or better.\r\n");
  const std::string_view line = "This program requires EGA or better.";
  for (std::size_t i = 0; i < line.size(); ++i)
    EXPECT_TRUE(shows_glyph(host->image(), text_geometry(80, 25), 1, static_cast<int>(i) + 1,
                            static_cast<std::uint8_t>(line[i]), kGrey, kBlack));
  EXPECT_EQ(2, host->shown().cursor.row);
  EXPECT_EQ(1, host->shown().cursor.column);
}

TEST_F(WindowHostTest, SameGenerationIsNotDrawnAgain) {
  open(720, 540);
  Console console(*host);
  console.set_text_size(80, 43);
  console.print_text("Loading");
  host->present(console.view());
  const std::uint64_t after_first = host->updates();
  host->present(console.view());
  EXPECT_EQ(after_first, host->updates());
  console.print_text(".");
  host->present(console.view());
  EXPECT_EQ(after_first + 1, host->updates());
  EXPECT_TRUE(shows_glyph(host->image(), text_geometry(80, 43), 1, 8, '.', kGrey, kBlack));
}

TEST_F(WindowHostTest, KeyEventsComeBackAsPresses) {
  open(720, 540);
  struct Case {
    SDL_Scancode scancode;
    std::uint16_t mod;
    bool repeat;
    std::string_view presses;
  };
  const Case cases[] = {
      {SDL_SCANCODE_DOWN, KMOD_NONE, false, "<down>"},
      {SDL_SCANCODE_DOWN, KMOD_NONE, true, "<down>"},  // held: the PC repeats it
      {SDL_SCANCODE_S, KMOD_LSHIFT, false, "S"},
      {SDL_SCANCODE_KP_8, KMOD_NONE, false, "<kp8>"},
      {SDL_SCANCODE_CAPSLOCK, KMOD_NONE, false, "<capslock>"},
      {SDL_SCANCODE_CAPSLOCK, KMOD_NONE, true, ""},  // a held lock key toggles once
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, true, ""},
      {SDL_SCANCODE_LCTRL, KMOD_LCTRL, false, "<c-ctrl>"},
      {SDL_SCANCODE_PAUSE, KMOD_NONE, false, ""},
      {SDL_SCANCODE_PAUSE, KMOD_RCTRL, false, "<c-break>"},
      {SDL_SCANCODE_F13, KMOD_NONE, false, ""},  // the PC had no such key
  };
  for (const Case& c : cases) {
    push_key(c.scancode, c.mod, c.repeat);
    EXPECT_EQ(c.presses, keys_waiting()) << SDL_GetScancodeName(c.scancode) << (c.repeat ? " repeated" : "");
  }
}

// SDL reports a keypad key that types (a digit with Num Lock on, an
// operator always) twice: as the key, then as its text. It is one press.
TEST_F(WindowHostTest, EachKeypadKeyIsOnePressWithNumLockOnAndOff) {
  open(720, 540);
  struct Case {
    SDL_Scancode scancode;
    std::uint16_t mod;
    const char* text;  // the text event SDL sends after the key; none: null
    std::string_view presses;
  };
  const Case cases[] = {
      {SDL_SCANCODE_KP_1, KMOD_NUM, "1", "<kp1>"},
      {SDL_SCANCODE_KP_5, KMOD_NUM, "5", "<kp5>"},
      {SDL_SCANCODE_KP_0, KMOD_NUM, "0", "<kp0>"},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, ".", "<kp.>"},
      {SDL_SCANCODE_KP_PLUS, KMOD_NUM, "+", "<kp+>"},
      {SDL_SCANCODE_KP_MINUS, KMOD_NONE, "-", "<kp->"},
      {SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, "*", "<kp*>"},
      {SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, "/", "<kp/>"},
      {SDL_SCANCODE_KP_1, KMOD_NONE, nullptr, "<kp1>"},  // Num Lock off: no text
      {SDL_SCANCODE_1, KMOD_NONE, "1", "1"},             // the main row: text alone
  };
  for (const Case& c : cases) {
    push_key(c.scancode, c.mod);
    if (c.text) push_text(c.text);
    EXPECT_EQ(c.presses, keys_waiting()) << SDL_GetScancodeName(c.scancode) << (c.text ? " with text" : "");
  }
  // A keypad key that typed nothing leaves the next key's text alone.
  push_key(SDL_SCANCODE_KP_1);
  push_key(SDL_SCANCODE_2);
  push_text("2");
  EXPECT_EQ("<kp1>2", keys_waiting());
}

TEST_F(WindowHostTest, AltEnterTogglesFullScreenAndIsNotPassedOn) {
  open(720, 540);
  push_key(SDL_SCANCODE_RETURN, KMOD_LALT);
  push_key(SDL_SCANCODE_A);
  EXPECT_EQ("a", keys_waiting());
  EXPECT_TRUE(host->full_screen());
  push_key(SDL_SCANCODE_KP_ENTER, KMOD_RALT);
  push_key(SDL_SCANCODE_RETURN);
  EXPECT_EQ("<ret>", keys_waiting());
  EXPECT_FALSE(host->full_screen());
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheRunWithStatusZero) {
  open(720, 540);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(1, SDL_PushEvent(&quit));
  const HostEvent event = host->wait_event(std::nullopt);
  EXPECT_EQ(HostEvent::kQuit, event.kind);
  EXPECT_EQ(0, event.status);
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheGuideAtOnce) {
  testing::Scenario data;  // only for its folder
  data.write_parks(testing::numbered_parks(84));
  open(720, 540);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(1, SDL_PushEvent(&quit));
  Console console(*host, data.folder());
  const ProgramEnd end = run_program(console);
  EXPECT_EQ(0, end.status);
  EXPECT_EQ("", end.message);
}

TEST_F(WindowHostTest, DeadlinesEndTheWait) {
  open(720, 540);
  EXPECT_EQ(HostEvent::kTimeout, host->wait_event(host->now() - Micros(5)).kind);
  const Micros deadline = host->now() + Micros(30'000);
  EXPECT_EQ(HostEvent::kTimeout, host->wait_event(deadline).kind);
  EXPECT_GE(host->now(), deadline);
}

// On a clock of the test's own, which moves only when the test moves it: a
// wait to the present moment returns at once, having drawn what the
// moment's blinking phase asks for.
TEST_F(WindowHostTest, WaitingRedrawsOnlyWhileSomethingBlinks) {
  Micros clock{0};
  host = offscreen_window(720, 540, tones, [&clock] { return clock; });
  auto wait_until = [&](Micros at) {
    clock = at;
    while (host->wait_event(at).kind != HostEvent::kTimeout) {
    }
  };
  wait_until(Micros(0));  // what the window itself brings first
  Console console(*host);
  console.set_text_size(80, 43);
  console.hide_cursor();
  console.print_text("Still");
  host->present(console.view());
  std::uint64_t before = host->updates();
  // Past several turns of the characters' phase: nothing blinks, nothing drawn.
  for (Micros at = Micros(0); at <= Micros(1'000'000); at = next_blink_change(at, false)) wait_until(at);
  EXPECT_EQ(before, host->updates()) << "nothing blinks, nothing is drawn";

  console.set_color(31);
  console.print_text(" blinking");
  host->present(console.view());
  // Each turn of the phase is one redraw; waits within a phase draw nothing.
  const Micros first = next_blink_change(clock, false);
  before = host->updates();
  wait_until(first - Micros(1));
  EXPECT_EQ(before, host->updates()) << "drawn before its phase turned";
  wait_until(first);
  EXPECT_EQ(before + 1, host->updates()) << "the phase turned at " << first.count() << " us";
  const Micros second = next_blink_change(first, false);
  wait_until(second);
  EXPECT_EQ(before + 2, host->updates()) << "the phase turned at " << second.count() << " us";

  // Hidden, the window blinks for nobody: no redraw however often the
  // phase turns; shown again, it is drawn in the phase of the moment.
  auto pixels = [&] {
    std::vector<std::uint32_t> all;
    for (int y = 0; y < host->image().height(); ++y)
      for (int x = 0; x < host->image().width(); ++x) all.push_back(host->image().pixel(x, y));
    return all;
  };
  const std::vector<std::uint32_t> before_hiding = pixels();
  SDL_HideWindow(host->window());
  wait_until(clock);
  before = host->updates();
  Micros at = clock;
  for (int turns = 0; turns < 5; ++turns) wait_until(at = next_blink_change(at, false));
  EXPECT_EQ(before, host->updates()) << "a hidden window was redrawn for its blinking";
  EXPECT_EQ(before_hiding, pixels()) << "a hidden window was drawn";
  SDL_ShowWindow(host->window());
  wait_until(clock);
  EXPECT_GT(host->updates(), before) << "not drawn again when shown";
  EXPECT_NE(before_hiding, pixels()) << "shown in the phase it was hidden in, an odd number of turns ago";
  wait_until(next_blink_change(clock, false));
  EXPECT_EQ(before_hiding, pixels());
}

TEST_F(WindowHostTest, BellIsThe400HzBeep) {
  open(720, 540);
  host->bell();
  ASSERT_EQ(1u, tones.size());
  EXPECT_EQ(400, tones[0].frequency);
  EXPECT_EQ(tone_units_to_micros(66), tones[0].length);
  EXPECT_GT(tones[0].length, Micros(113'000));
  EXPECT_LT(tones[0].length, Micros(114'000));
}

}  // namespace
}  // namespace kpg
