// A host for tests: no display, a virtual clock and scripted keys.
//
// The clock moves only while the program waits, so a scenario with a
// three-second pause runs in microseconds, and the same script always
// gives the same run. Everything the program shows or sounds is recorded
// so that tests assert on effects.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/shown_screen.h"

namespace kpg {

class HeadlessHost : public Host {
 public:
  /// The exit status wait_event reports when the program waits for a key
  /// that the script no longer has.
  static constexpr int kScriptExhausted = -100;

  struct Tone {
    int frequency;
    Micros start;
    Micros length;
  };
  /// What one present showed, and when.
  struct Frame : ShownScreen {
    Micros at;
  };

  explicit HeadlessHost(bool can_show_43_rows = true) : can_show_43_rows_(can_show_43_rows) {}

  /// Keys taken one at a time whenever the program waits for a key with no
  /// time limit.
  void type(std::string_view script);
  /// Keys arriving at a fixed time (typed before the start at 0).
  void type_at(Micros at, std::string_view script);
  /// Keys arriving `delay` after the previous scripted key arrived.
  void type_after(Micros delay, std::string_view script);
  void press(const KeyPress& key);
  void set_can_show_graphics(bool can) { can_show_graphics_ = can; }
  void set_can_show_43_rows(bool can) { can_show_43_rows_ = can; }
  void set_initial_lock_flags(std::uint8_t flags) { lock_flags_ = flags; }
  /// Keeps only the last frame, and of it only the mode, size, cursor and
  /// generation (no cells, no pixels): for runs, such as a fuzzer's, that
  /// check only how the program ended and cannot afford a copy a present.
  /// frame_at_key is then unavailable.
  void keep_only_last_frame_shape() { shapes_only_ = true; }

  const std::vector<Frame>& frames() const { return frames_; }
  const Frame& last_frame() const { return frames_.back(); }
  const std::vector<Tone>& tones() const { return tones_; }
  const std::vector<Micros>& bells() const { return bells_; }
  const std::string& teletype_output() const { return teletype_; }
  int tone_stops() const { return tone_stops_; }
  bool script_exhausted() const { return exhausted_; }
  std::size_t keys_left() const { return script_.size(); }
  /// When each scripted key was handed to the program.
  const std::vector<Micros>& key_times() const { return key_times_; }
  /// What the display showed when scripted key `index` (0-based) arrived.
  const Frame& frame_at_key(std::size_t index) const { return frames_.at(frames_at_key_.at(index) - 1); }
  /// How many tones had started when scripted key `index` arrived.
  std::size_t tones_at_key(std::size_t index) const { return tones_at_key_.at(index); }

  Micros now() override { return now_; }
  HostEvent wait_event(std::optional<Micros> deadline) override;
  void present(const DisplayView& view) override;
  bool can_show_text(int columns, int rows) override { return columns == 80 && (rows == 25 || can_show_43_rows_); }
  bool can_show_graphics() override { return can_show_graphics_; }
  void start_tone(int frequency_hz, Micros length, Micros) override { tones_.push_back({frequency_hz, now_, length}); }
  void stop_tone() override { ++tone_stops_; }
  void bell() override { bells_.push_back(now_); }
  void teletype(std::string_view text) override { teletype_ += text; }
  std::uint8_t initial_lock_flags() override { return lock_flags_; }

 private:
  struct Scripted {
    enum When { kWhenWaiting, kAt, kAfter } when;
    Micros time;
    KeyPress key;
  };
  void add(Scripted::When when, Micros time, std::string_view script);

  bool can_show_43_rows_;
  bool can_show_graphics_ = true;
  std::uint8_t lock_flags_ = 0;
  Micros now_{0};
  Micros last_key_{0};
  std::deque<Scripted> script_;
  std::vector<Frame> frames_;
  std::vector<Tone> tones_;
  std::vector<Micros> bells_;
  std::vector<Micros> key_times_;
  std::vector<std::size_t> frames_at_key_;
  std::vector<std::size_t> tones_at_key_;
  std::string teletype_;
  int tone_stops_ = 0;
  bool exhausted_ = false;
  bool shapes_only_ = false;
};

}  // namespace kpg
