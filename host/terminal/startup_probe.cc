#include "host/terminal/startup_probe.h"

namespace kpg {
namespace {

/// Whether `held` (an unfinished sequence from its ESC) may still become
/// one of the answers: ESC alone or with [; a string (the scanner knows
/// only the forms terminals answer in); CSI ? (device attributes, kitty
/// keys); CSI 4 ; and CSI 6 ; (the sizes). Not the keys' own CSI forms.
bool may_become_answer(std::string_view held) {
  if (held.size() < 2) return true;
  const char introducer = held[1];
  if (introducer == 'P' || introducer == '_' || introducer == ']') return true;
  if (introducer != '[') return false;
  if (held.size() == 2 || held[2] == '?') return true;
  return (held[2] == '4' || held[2] == '6') && (held.size() == 3 || held[3] == ';');
}

/// `round` taken into `all`: what it told, where it told anything.
void merge(TerminalAnswers& all, const TerminalAnswers& round) {
  all.device_attributes = true;
  if (all.terminal_class == 0) all.terminal_class = round.terminal_class;
  all.sixel |= round.sixel;
  all.kitty_graphics |= round.kitty_graphics;
  all.kitty_keyboard |= round.kitty_keyboard;
  if (!round.version.empty()) all.version = round.version;
  if (round.cell_width > 0 && round.cell_height > 0) all.cell_width = round.cell_width, all.cell_height = round.cell_height;
  if (round.area_width > 0 && round.area_height > 0) all.area_width = round.area_width, all.area_height = round.area_height;
  if (round.cursor_style >= 0) all.cursor_style = round.cursor_style;
  if (!round.cursor_colour.empty()) all.cursor_colour = round.cursor_colour, all.string_end = round.string_end;
}

}  // namespace

StartupProbe::StartupProbe(const QueryRounds& rounds, Clock::time_point now)
    : rounds_(rounds), queries_(first_round(rounds)), active_(now) {
  round_number_ = 1;
}

std::string StartupProbe::take_queries() {
  std::string queries;
  queries.swap(queries_);
  return queries;
}

bool StartupProbe::awaiting(Clock::time_point now) const { return listening_ && now < active_ + kPatience; }

std::optional<StartupProbe::Clock::time_point> StartupProbe::deadline() const {
  if (held_.empty()) return std::nullopt;
  return held_since_ + (hold_long_ ? kHold : kSequenceGap);
}

std::string StartupProbe::feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return {};
  if (!listening_) return std::string(bytes);
  // A sequence that starts while answers are awaited may be one of them.
  const bool was_held = !held_.empty();
  const bool was_awaiting = awaiting(now);
  const TerminalAnswers before = round_;
  held_ += bytes;
  std::string keys = take(false);
  if (!held_.empty()) {
    if (!was_held) hold_long_ = was_awaiting;
    hold_long_ = hold_long_ && may_become_answer(held_);
    held_since_ = now;
    if (hold_long_) active_ = now;
  }
  if (!(round_ == before) || round_finished_) active_ = now;
  round_finished_ = false;
  return keys;
}

std::string StartupProbe::expire(Clock::time_point now) {
  const std::optional<Clock::time_point> due = deadline();
  if (!due || now < *due) return {};
  return take(true);
}

std::string StartupProbe::take(bool complete) {
  std::string keys;
  std::size_t at = 0;
  while (listening_ && at < held_.size()) {
    at += read_answers(std::string_view(held_).substr(at), complete, round_, keys);
    if (!round_.device_attributes) break;
    finish_round();
  }
  // After the last round's answer, the rest is the keys'.
  if (!listening_) {
    keys.append(held_, at);
    at = held_.size();
  }
  held_.erase(0, at);
  return keys;
}

void StartupProbe::finish_round() {
  merge(answers_, round_);
  ++rounds_answered_;
  round_finished_ = true;
  round_ = TerminalAnswers{};
  const std::string next = round_number_ == 1 ? second_round(rounds_, answers_) : std::string();
  if (next.empty()) {
    listening_ = false;
  } else {
    queries_ += next;
    ++round_number_;
  }
}

}  // namespace kpg
