// A terminal emulator from the system (xterm, kitty, ...) on a virtual X
// display of its own, running one program: what its window shows is read
// back from the display's screen, and keys are typed through the X test
// extension (xdotool) into the window under the pointer, as a user's would
// be. Waiting is always for something on the screen, looked at again and
// again up to a time limit, never a fixed sleep.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/xvfb_display.h"

namespace kpg::testing {

class EmulatorSession {
 public:
  /// Starts a display, then `command` (an emulator on the PATH and its
  /// arguments, the program to run among them) with `environment` added to
  /// this process's (an empty value removes a variable). `started()` tells
  /// whether both came up.
  EmulatorSession(std::vector<std::string> command, std::map<std::string, std::string> environment) {
    const std::optional<fs::path> emulator = find_program(command.at(0));
    const std::optional<fs::path> xdotool = find_program("xdotool");
    if (!emulator || !xdotool) return;
    xdotool_ = *xdotool;
    // A server that has reported its display may still turn its first
    // clients away on a loaded machine: the emulator starts once a client
    // got in, on a second display after half a minute without.
    for (int attempt = 0; attempt < 2 && !reachable(); ++attempt) {
      display_.reset();
      display_ = std::make_unique<XvfbDisplay>();
    }
    if (!reachable()) return;
    command[0] = emulator->string();
    environment["DISPLAY"] = display_->display();
    environment["WAYLAND_DISPLAY"] = "";
    emulator_ = std::make_unique<Child>(command, environment, display_->folder() / "emulator.log");
  }
  ~EmulatorSession() {
    emulator_.reset();  // before its display
  }
  EmulatorSession(const EmulatorSession&) = delete;
  EmulatorSession& operator=(const EmulatorSession&) = delete;

  /// Whether the tools are there and the display and emulator started.
  static bool available(const std::string& emulator) {
    return find_program(emulator) && find_program("xdotool") && find_program("Xvfb");
  }
  bool started() const { return emulator_ != nullptr; }

  /// Types `text` / presses the keys `names` (xdotool's key names, such as
  /// "Return") with the pointer over the window, which gives it the focus.
  bool type(const std::string& text) { return xdotool({"type", "--delay", "30", text}); }
  bool key(const std::string& names) { return xdotool({"key", names}); }

  /// The screen once `ready` holds for it, looking every 100 ms for up to
  /// `limit`; none when it never did. The limits are generous: software
  /// OpenGL on a machine busy with other tests can take many seconds for a
  /// frame, and a limit costs time only when a test fails.
  std::optional<ScreenDump> wait_for(const std::function<bool(const ScreenDump&)>& ready,
                                     std::chrono::seconds limit = std::chrono::seconds(60)) const {
    const auto give_up = Clock::now() + limit;
    for (;;) {
      std::optional<ScreenDump> screen = display_->screen();
      if (screen && ready(*screen)) return screen;
      if (Clock::now() >= give_up) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  /// The screen once it differs from `before` in the window's corner
  /// `width` x `height` and has then stayed the same for 300 ms. Every
  /// third pixel of every third row is compared, which any redraw of the
  /// terminal's text or picture changes, at a ninth of the cost.
  std::optional<ScreenDump> wait_for_change(const ScreenDump& before, int width, int height,
                                            std::chrono::seconds limit = std::chrono::seconds(60)) const {
    auto same = [&](const ScreenDump& a, const ScreenDump& b) {
      for (int y = 0; y < std::min({height, a.height(), b.height()}); y += 3)
        for (int x = 0; x < std::min({width, a.width(), b.width()}); x += 3)
          if (a.rgb(x, y) != b.rgb(x, y)) return false;
      return true;
    };
    std::optional<ScreenDump> changed = wait_for([&](const ScreenDump& now) { return !same(before, now); }, limit);
    while (changed) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::optional<ScreenDump> again = display_->screen();
      if (!again) return std::nullopt;
      if (same(*changed, *again)) return again;
      changed = again;
    }
    return std::nullopt;
  }

  const XvfbDisplay& display() const { return *display_; }
  /// What the emulator and the display's server wrote to their standard
  /// output and error.
  std::string log() const { return display_->log("emulator.log") + display_->log("xvfb.log"); }

 private:
  bool reachable() const {
    if (!display_ || !display_->started()) return false;
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (!output_of({xdotool_.string(), "getmouselocation"}, display_->display())) {
      if (Clock::now() >= give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
  }

  bool xdotool(std::vector<std::string> arguments) {
    if (!output_of({xdotool_.string(), "mousemove", "40", "40"}, display_->display())) return false;
    arguments.insert(arguments.begin(), xdotool_.string());
    return output_of(arguments, display_->display()).has_value();
  }

  fs::path xdotool_;
  std::unique_ptr<XvfbDisplay> display_;
  std::unique_ptr<Child> emulator_;
};

}  // namespace kpg::testing
