// The terminal's answers to the start-up queries, taken whenever they come.
//
// Nothing waits for them: the queries are sent, the first screen is drawn,
// and the answers arrive among the keys, at once, late over a slow link, or
// in pieces. The host feeds the probe every byte the terminal sends for as
// long as it listens; the probe takes the answers, hands back the rest for
// the key decoder in order, says when a further round of queries is due
// (the ones only some terminals parse, sent once the first round's answers
// say they do), and holds back bytes that can only be the start of an
// answer still awaited, so that an answer cut into pieces never becomes
// keys. A lone ESC is such a start too: while answers are awaited a real
// Esc acts once its hold has passed.
//
// The probe reads no clock and no descriptor: the host passes the time in,
// so that a terminal answering late, in pieces or never is a table.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/terminal_answers.h"

namespace kpg {

class StartupProbe {
 public:
  using Clock = std::chrono::steady_clock;

  /// How long bytes that may be the start of an awaited answer are held
  /// before they are taken for keys: longer than a byte a second.
  static constexpr Clock::duration kHold = std::chrono::milliseconds(1500);
  /// How long answers are awaited after the queries and after each byte
  /// of an answer. Once it has passed, answers are still taken, but an
  /// unfinished one is held only as long as any sequence (kSequenceGap).
  static constexpr Clock::duration kPatience = std::chrono::milliseconds(2000);
  /// How long the rest of a sequence is waited for when no answer is
  /// awaited: terminals send a key's sequence in one write.
  static constexpr Clock::duration kSequenceGap = std::chrono::milliseconds(15);

  /// `rounds`: which queries the terminal may be sent (see QueryRounds).
  StartupProbe(const QueryRounds& rounds, Clock::time_point now);

  /// The queries to write now: the first round after construction, a
  /// further round once the one before was answered; empty otherwise.
  std::string take_queries();

  /// Takes the bytes read at `now`, which follow those fed before. Returns
  /// the bytes that are no answer, for the key decoder: all of them but a
  /// sequence at the end that is still coming, which is held.
  std::string feed(std::string_view bytes, Clock::time_point now);
  /// When expire() is next due (a hold ends, the patience runs out); none
  /// when nothing is held or awaited.
  std::optional<Clock::time_point> deadline() const;
  /// The held bytes whose time has passed by `now`, for the key decoder,
  /// which is to read them as complete (a lone ESC is the Esc key).
  std::string expire(Clock::time_point now);

  /// Answers are still taken: the last round's device attributes have not
  /// come. The host stops feeding the probe once this is false.
  bool listening() const { return listening_; }
  /// Answers are expected soon: something was asked or came within the
  /// patience, and is not yet answered in full.
  bool awaiting(Clock::time_point now) const;
  /// When awaiting() turns false, unless more comes.
  Clock::time_point patience_end() const { return active_ + kPatience; }

  /// What the terminal said so far (device_attributes: its first round's
  /// answer has come).
  const TerminalAnswers& answers() const { return answers_; }
  /// Counts the rounds answered: a change means the answers should be read
  /// again.
  int rounds_answered() const { return rounds_answered_; }

 private:
  /// Answers taken from the front of held_ (with `complete`, to its end);
  /// returns the bytes that were none.
  std::string take(bool complete);
  /// The round's device attributes came: merged, and the next round due.
  void finish_round();

  QueryRounds rounds_;
  TerminalAnswers answers_;
  /// The round being read (its own device attributes end it).
  TerminalAnswers round_;
  int round_number_ = 0;  ///< 1 after the first round was taken by take_queries
  int rounds_answered_ = 0;
  std::string queries_;  ///< due to be sent
  std::string held_;
  Clock::time_point held_since_{};  ///< the last byte added to held_
  Clock::time_point active_;        ///< the last query or answer byte
  /// held_ began while answers were awaited and may still become one.
  bool hold_long_ = false;
  bool round_finished_ = false;  ///< since the last feed
  bool listening_ = true;
};

}  // namespace kpg
