/*
 * Plays a queue of scripted keys against a virtual clock. The typing methods append to the queue,
 * and wait_event looks only at its front, so a later key never overtakes an earlier one. It moves
 * the clock to the key's arrival or to the deadline, and present stamps frames with that clock.
 */
#include "host/headless/headless_host.h"

#include <stdexcept>

namespace kpg {

void HeadlessHost::add(Scripted::When when, Micros time, std::string_view script) {
  auto keys = parse_keys(script);
  if (!keys) throw std::invalid_argument("bad key script: " + std::string(script));
  for (const KeyPress& key : *keys) {
    script_.push_back({when, time, key});
    // With a 500 ms delay and two keys, the second gets delay 0 and arrives together with the
    // first.
    if (when == Scripted::kAfter) time = Micros(0);  // the rest follow at once
  }
}

void HeadlessHost::type(std::string_view script) { add(Scripted::kWhenWaiting, Micros(0), script); }
void HeadlessHost::type_at(Micros at, std::string_view script) { add(Scripted::kAt, at, script); }
void HeadlessHost::type_after(Micros delay, std::string_view script) { add(Scripted::kAfter, delay, script); }
void HeadlessHost::press(const KeyPress& key) { script_.push_back({Scripted::kWhenWaiting, Micros(0), key}); }

HostEvent HeadlessHost::wait_event(std::optional<Micros> deadline) {
  auto timeout = [&] {
    if (deadline && *deadline > now_) now_ = *deadline;
    return HostEvent{};
  };
  if (script_.empty()) {
    if (deadline) return timeout();
    exhausted_ = true;
    return HostEvent{HostEvent::kQuit, {}, kScriptExhausted};
  }
  const Scripted& next = script_.front();
  Micros arrives = now_;
  // A time already past, say 2 s when the clock shows 3 s, gives 3 s, so the clock never runs
  // backwards.
  if (next.when == Scripted::kAt) arrives = std::max(now_, next.time);
  if (next.when == Scripted::kAfter) arrives = std::max(now_, last_key_ + next.time);
  // A key that is only typed once the program waits for one does not come
  // during a timed wait.
  if (next.when == Scripted::kWhenWaiting && deadline) return timeout();
  // A key due exactly at the deadline is still delivered.
  if (deadline && arrives > *deadline) return timeout();
  now_ = arrives;
  last_key_ = arrives;
  key_times_.push_back(arrives);
  frames_at_key_.push_back(frames_.size());
  tones_at_key_.push_back(tones_.size());
  // Copies the key before pop_front destroys the element that next refers to.
  HostEvent event{HostEvent::kKey, next.key, 0};
  script_.pop_front();
  return event;
}

void HeadlessHost::present(const DisplayView& view) {
  if (shapes_only_) {
    if (frames_.empty()) frames_.emplace_back();
    Frame& shape = frames_.back();
    shape.mode = view.mode;
    shape.columns = view.columns;
    shape.rows = view.rows;
    shape.cursor = view.cursor;
    shape.generation = view.generation;
    shape.at = now_;
    return;
  }
  frames_.push_back(Frame{ShownScreen::from(view), now_});
}

}  // namespace kpg
