// The terminal host: one tty in raw mode from the start, full-screen mode
// from the first present, keys decoded from the bytes the terminal sends,
// signals through a self-pipe, every wait one poll().
#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>

#include "base/utf8.h"
#include "host/audio/sound_module.h"
#include "host/modules/module.h"
#include "host/terminal/cp437.h"
#include "host/terminal/debug_log.h"
#include "host/terminal/input_decoder.h"
#include "host/terminal/lock_lights.h"
#include "host/terminal/picture_modules.h"
#include "host/terminal/signal_pipe.h"
#include "host/terminal/startup_probe.h"
#include "host/terminal/terminal_answers.h"
#include "host/terminal/terminal_description.h"
#include "host/terminal/terminal_screen.h"
#include "host/terminal/terminfo.h"
#include "host/terminal/tty.h"

namespace kpg {
namespace {

using Clock = std::chrono::steady_clock;

/// How long the rest of an escape sequence may take to arrive: a lone ESC
/// is the Esc key once this has passed, unless it may be the start of an
/// answer still awaited (StartupProbe holds those longer).
constexpr auto kSequenceGap = StartupProbe::kSequenceGap;
/// How long a terminal gets to carry out a resize request.
constexpr auto kResizeWait = std::chrono::milliseconds(500);
constexpr auto kResizePoll = std::chrono::milliseconds(50);
/// How long the first picture waits for answers still awaited, which tell
/// how pictures are sent. Nothing else waits for them.
constexpr auto kPictureWait = std::chrono::milliseconds(1000);
/// How long the end waits for answers still on their way (read, and
/// dropped), which the shell after the guide would otherwise take as typed:
/// a guide that ends at once, too small a terminal, never read them.
constexpr auto kAnswersAtEnd = std::chrono::milliseconds(300);
/// How often the size is looked at while waiting on a terminal that is not
/// the controlling terminal of this process (started through setsid), to
/// which no SIGWINCH is sent.
constexpr auto kSizePoll = std::chrono::milliseconds(250);

/// A quit signal that the program does not take at a wait within the
/// watcher's grace ends the process from the watcher's thread.
void end_busy_run(int signal) { emergency_exit(128 + signal); }

/// Whether the kernel tells this process when the terminal's size changes.
bool sent_size_changes(int fd) { return tcgetsid(fd) == getsid(0); }

std::string resize_request(TerminalSize size) {
  return "\x1b[8;" + std::to_string(size.rows) + ";" + std::to_string(size.columns) + "t";
}

timespec to_timespec(Clock::duration duration) {
  auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(duration, Clock::duration::zero()));
  return {static_cast<time_t>(nanoseconds.count() / 1'000'000'000),
          static_cast<long>(nanoseconds.count() % 1'000'000'000)};
}

std::string size_text(const TerminalSize& size) {
  return std::to_string(size.columns) + " x " + std::to_string(size.rows) + " cells, " +
         std::to_string(size.pixel_width) + " x " + std::to_string(size.pixel_height) + " pixels";
}

std::string locks_text(std::uint8_t locks) {
  if (!(locks & kLocksKnown)) return "";
  std::string text = " locks:";
  if (locks & kCapsLockOn) text += " caps";
  if (locks & kNumLockOn) text += " num";
  if (!(locks & (kCapsLockOn | kNumLockOn))) text += " none";
  return text;
}

class TerminalHost final : public Host {
 public:
  TerminalHost(int input, int output, const char* log_path);
  ~TerminalHost() override;

  Micros now() override;
  HostEvent wait_event(std::optional<Micros> deadline) override;
  void present(const DisplayView& view) override;
  bool can_show_text(int columns, int rows) override;
  void start_tone(int frequency_hz, Micros length, Micros begins) override {
    tones_->start(frequency_hz, length, begins);
  }
  void stop_tone() override { tones_->stop(); }
  void bell() override;
  void teletype(std::string_view text) override;
  std::string end_notice() const override { return too_small_; }
  std::uint8_t initial_lock_flags() override {
    given_locks_ = kLocksKnown | locks_;
    return shift_flags_of(locks_);
  }

 private:
  /// Which descriptors poll() found readable.
  struct Ready {
    bool input = false;
    bool signals = false;
    bool locks = false;
  };
  /// poll() on the input and the lock states' news (unless `with_input` is
  /// false) and the signal pipe until `deadline` (none: no limit).
  Ready wait_ready(std::optional<Clock::time_point> deadline, bool with_input = true);
  /// Sends `queries`.
  void ask_terminal(const std::string& queries);
  void read_input();
  /// What was read, through the start-up probe while it listens, into
  /// `unread_`; a round answered describes the terminal again.
  void take_input(std::string_view bytes);
  /// Bytes the probe held whose time is up, to the key decoder.
  void expire_held();
  /// The probe's news: queries due, answers to describe the terminal by,
  /// its end.
  void after_probe();
  /// Reads what has arrived, or until `until` while the answers that tell
  /// how pictures are sent are awaited.
  void wait_for_answers(Clock::time_point until);
  /// At the end: the answers to the rounds asked, read for a bounded time,
  /// and no further round asked.
  void take_last_answers();
  /// One read of what the terminal sent, logged as `what`; empty when
  /// nothing was there or the terminal closed (`input_closed_` is set).
  std::string_view read_some(char* buffer, std::size_t size, std::string_view what);
  /// Queues the keys in `unread_`; with `complete`, a sequence cut short
  /// is ended there, else its start is kept for the bytes to come.
  void decode_unread(bool complete);
  /// The terminal described from the probe's answers so far.
  void describe();
  /// Has the screen hold its cursor while answers are awaited (see
  /// TerminalScreen::hold_cursor).
  void hold_cursor();
  void queue(const KeyPress& key);
  /// Takes the lock states as their source knows them now (it never
  /// waits): a change is queued as a lock key's press carrying the new
  /// states, which types nothing, so that the console turns its byte
  /// where the change happened, before the keys that follow it. A source
  /// that failed is let go, the states staying as last known.
  void take_locks();
  void take_signals();
  void suspend();
  void resume();
  void notice_size();

  Clock::time_point started_ = Clock::now();
  DebugLog log_;
  Tty tty_;
  SignalPipe signals_{end_busy_run};
  std::unique_ptr<TonePlayer> tones_;
  std::shared_ptr<PictureModules> pictures_;
  std::unique_ptr<TerminalScreen> screen_;
  TerminalSize found_size_;
  TerminalDescription terminal_;
  Terminfo terminfo_;
  std::vector<std::string> environment_;
  bool utf8_ = false;
  /// While the terminal's answers are taken.
  std::optional<StartupProbe> probe_;
  /// The answers of the rounds answered so far.
  TerminalAnswers answers_;
  int rounds_described_ = 0;
  int rounds_asked_ = 0;
  /// The guide is ending: no further round of queries goes out.
  bool ending_ = false;
  /// The shape query went out after the guide had shown its cursor: the
  /// answer would be the guide's look, not the terminal's.
  bool shape_answer_tainted_ = false;
  /// Where the lock states come from when the terminal does not send them.
  std::unique_ptr<LockLights> lights_;
  std::uint8_t locks_ = 0;  ///< as last read (LockState bits; 0: not known)
  /// The states the console's byte was made from (initial_lock_flags), and
  /// whether a press has given it states since: before one has, a change
  /// is told from the states given.
  std::optional<std::uint8_t> given_locks_;
  bool console_has_locks_ = false;
  bool resize_requested_ = false;
  /// Why the terminal could not show the text size last asked for, if so.
  std::string too_small_;
  std::deque<KeyPress> keys_;
  std::string unread_;  ///< bytes of a sequence not yet complete
  std::uint64_t signals_caught_ = 0;
  int quit_signal_ = 0;
  bool input_closed_ = false;
  bool sent_size_changes_ = true;
};

TerminalHost::TerminalHost(int input, int output, const char* log_path)
    : log_(log_path), tty_(input, output), found_size_(tty_.size()), sent_size_changes_(sent_size_changes(output)) {
  if (!signals_.watcher_failure().empty())
    log_.line("no signal watcher (" + signals_.watcher_failure() + "): a quit signal is taken at the next wait");
  std::optional<Terminfo> terminfo = read_terminfo(output);
  if (!terminfo) throw std::runtime_error("the terminal type (TERM) is not known");
  if (!terminfo->cursor_addressing)
    throw std::runtime_error("the terminal (TERM) cannot move its cursor, which a full-screen program needs");
  // Raw from the start, so that keys typed before the first screen are
  // neither echoed nor held back for a line end, nor are the answers.
  tty_.enter_raw();
  terminfo_ = *terminfo;
  environment_ = process_environment();
  utf8_ = locale_is_utf8();
  // The queries go out now and nothing waits for their answers: they are
  // taken whenever they come, the first screen drawn meanwhile.
  probe_.emplace(QueryRounds{may_ask_strings(environment_), may_ask_graphics(environment_)}, Clock::now());
  ask_terminal(probe_->take_queries());
  // After the signal handlers, so that the sound library leaves them
  // alone. Its module is loaded at the first tone.
  const ModuleFolder& modules = module_folder();
  if (modules.path.empty()) log_.line(modules.none);
  tones_ = open_sound_module(modules, [this](std::string_view line) { log_.line(line); });
  pictures_ = std::make_shared<PictureModules>(
      modules, [this](std::string_view line) { log_.line("picture: " + std::string(line)); });
  lights_ = LockLights::open(tty_.input(), environment_value(environment_, "DISPLAY").c_str(), log_);
  take_locks();
  describe();
  if (log_.on()) {
    log_.line("size " + size_text(found_size_));
    log_.line("terminal: " + summary(terminal_));
  }
  tty_.hold_standard_error();
}

void TerminalHost::ask_terminal(const std::string& queries) {
  log_.bytes("queries", queries);
  tty_.write(queries);
  ++rounds_asked_;
}

void TerminalHost::describe() {
  TerminalAnswers answers = answers_;
  if (shape_answer_tainted_) answers.cursor_style = -1;
  terminal_ = describe_terminal(terminfo_, environment_, utf8_, answers, found_size_.columns, found_size_.rows,
                                found_size_.pixel_width, found_size_.pixel_height);
  // A keypad key sent apart from its digit is a digit or an arrow by Num
  // Lock, which only the lights tell: without them the digit the terminal
  // types is the better guess.
  if (!lights_) terminal_.keypad_told_apart = false;
}

void TerminalHost::hold_cursor() {
  if (screen_) screen_->hold_cursor(probe_ && probe_->awaiting(Clock::now()));
}

void TerminalHost::take_input(std::string_view bytes) {
  if (!probe_) {
    unread_ += bytes;
    return;
  }
  unread_ += probe_->feed(bytes, Clock::now());
  after_probe();
}

void TerminalHost::expire_held() {
  if (!probe_) return;
  // The patience may have run out.
  hold_cursor();
  const std::string keys = probe_->expire(Clock::now());
  if (keys.empty()) return;
  if (log_.on()) log_.line("held, no answer came: " + DebugLog::escaped(keys));
  unread_ += keys;
  decode_unread(true);
}

void TerminalHost::after_probe() {
  const std::string queries = probe_->take_queries();
  if (!queries.empty() && ending_) {
    log_.line("ending: the further round of queries is not sent");
  } else if (!queries.empty()) {
    // Only later rounds ask the shape; the screen holds its cursor while
    // they are awaited, so this takes an answer that came after the
    // patience.
    if (screen_ && screen_->cursor_shown() && !shape_answer_tainted_) {
      shape_answer_tainted_ = true;
      log_.line("the cursor was shown before its shape was asked: the answer is not taken");
    }
    ask_terminal(queries);
  }
  if (probe_->rounds_answered() != rounds_described_) {
    rounds_described_ = probe_->rounds_answered();
    answers_ = probe_->answers();
    describe();
    if (log_.on())
      log_.line("answered in " + std::to_string(std::chrono::duration<double, std::milli>(Clock::now() - started_).count()) +
                " ms (round " + std::to_string(rounds_described_) + "); terminal: " + summary(terminal_));
    // A terminal that reports the locks with its keys is believed.
    if (terminal_.kitty_keyboard) lights_.reset();
    if (screen_) screen_->describe(terminal_);
  }
  // The answers are all in: what follows is keys.
  if (!probe_->listening()) {
    // The description keeps the answers; the probe is done.
    probe_.reset();
  }
  hold_cursor();
}

void TerminalHost::wait_for_answers(Clock::time_point until) {
  const std::uint64_t quits =
      SignalPipe::bit(SIGTERM) | SignalPipe::bit(SIGHUP) | SignalPipe::bit(SIGINT) | SignalPipe::bit(SIGQUIT);
  for (;;) {
    const Clock::time_point now = Clock::now();
    const bool waiting = probe_ && probe_->awaiting(now) && now < until && !input_closed_ && !(signals_caught_ & quits);
    Clock::time_point wake = now;
    if (waiting) {
      wake = std::min(until, probe_->patience_end());
      if (std::optional<Clock::time_point> held = probe_->deadline()) wake = std::min(wake, *held);
    }
    const Ready ready = wait_ready(wake);
    if (ready.signals) signals_caught_ |= signals_.drain();
    if (ready.locks) take_locks();
    if (ready.input) read_input();
    expire_held();
    if (!waiting) return;
  }
}

void TerminalHost::take_last_answers() {
  ending_ = true;
  const Clock::time_point until = Clock::now() + kAnswersAtEnd;
  while (probe_ && probe_->rounds_answered() < rounds_asked_ && !input_closed_ && Clock::now() < until) {
    const Ready ready = wait_ready(until);
    if (ready.signals) signals_caught_ |= signals_.drain();
    if (ready.locks) take_locks();
    if (ready.input) read_input();
  }
}

TerminalHost::~TerminalHost() {
  tones_->stop();
  // The terminal is the user's again before anything that may wait: the
  // sound device's closing can hang in its driver.
  screen_.reset();
  set_emergency_leave(nullptr);
  // Still raw, so that what comes is neither echoed nor left for the shell.
  take_last_answers();
  if (resize_requested_ && !(tty_.size() == found_size_) && found_size_.rows > 0) tty_.write(resize_request(found_size_));
  tty_.restore();
  tty_.release_standard_error();
  tones_.reset();
}

Micros TerminalHost::now() { return std::chrono::duration_cast<Micros>(Clock::now() - started_); }

void TerminalHost::present(const DisplayView& view) {
  // Answers that arrived already describe the first screen; the picture
  // waits a moment for those that tell how it is sent.
  if (probe_ && (!screen_ || view.graphics)) wait_for_answers(view.graphics ? Clock::now() + kPictureWait : Clock::now());
  if (!screen_) {
    screen_ = std::make_unique<TerminalScreen>(tty_, terminal_, pictures_);
    set_emergency_leave(TerminalScreen::emergency_leave);
    hold_cursor();
  }
  screen_->show(view);
}

void TerminalHost::bell() {
  if (screen_) {
    screen_->beep();
  } else {
    tty_.write("\a");
  }
}

void TerminalHost::teletype(std::string_view text) {
  if (screen_) return;  // only the screen as it was found takes plain output
  std::string out;
  for (char c : text) {
    auto code = static_cast<std::uint8_t>(c);
    switch (code) {
      case '\r': case '\n': out.push_back(c); break;
      case '\a': break;  // the console rings the bell itself
      default:
        if (terminal_.utf8) {
          append_utf8(out, cp437_to_unicode(code));
        } else {
          out.push_back(cp437_to_ascii(code));
        }
    }
  }
  tty_.write(out);
}

bool TerminalHost::can_show_text(int columns, int rows) {
  if (columns <= 80 && rows <= 25) return true;
  TerminalSize size = tty_.size();
  if (size.holds(columns, rows)) return true;
  // Many terminal emulators carry out the window-size request; the others
  // ignore it, and the answer is no.
  tty_.write(resize_request({std::max(size.rows, rows), std::max(size.columns, columns)}));
  resize_requested_ = true;
  auto give_up = Clock::now() + kResizeWait;
  while (!size.holds(columns, rows)) {
    auto now = Clock::now();
    if (now >= give_up) break;
    // Woken by SIGWINCH, or looking again now and then for terminals that
    // change size without one.
    if (wait_ready(std::min(give_up, now + kResizePoll), false).signals) signals_caught_ |= signals_.drain();
    // A quit is taken at the next wait, at once.
    if (signals_caught_ & (SignalPipe::bit(SIGTERM) | SignalPipe::bit(SIGHUP) | SignalPipe::bit(SIGINT) |
                           SignalPipe::bit(SIGQUIT)))
      break;
    size = tty_.size();
  }
  if (log_.on()) log_.line("size " + size_text(size) + " for " + std::to_string(columns) + " x " + std::to_string(rows));
  if (screen_) screen_->resize(size);
  if (size.holds(columns, rows)) {
    too_small_.clear();
    return true;
  }
  // Asked to grow, it did not: the size it has, against the size needed.
  const std::string needed = "; the guide needs at least " + std::to_string(columns) + " x " + std::to_string(rows);
  too_small_ = size.rows > 0 ? "the terminal has " + std::to_string(size.columns) + " x " + std::to_string(size.rows) +
                                   " cells" + needed
                             : "the terminal does not tell its size" + needed;
  return false;
}

TerminalHost::Ready TerminalHost::wait_ready(std::optional<Clock::time_point> deadline, bool with_input) {
  const int locks_fd = lights_ && with_input ? lights_->changes_fd() : -1;
  pollfd fds[3] = {{signals_.fd(), POLLIN, 0}, {locks_fd, POLLIN, 0}, {tty_.input(), POLLIN, 0}};
  nfds_t count = with_input && !input_closed_ ? 3 : 2;
  timespec timeout{};
  if (deadline) timeout = to_timespec(*deadline - Clock::now());
  Ready ready;
  if (ppoll(fds, count, deadline ? &timeout : nullptr, nullptr) <= 0) return ready;
  ready.signals = fds[0].revents != 0;
  ready.locks = fds[1].revents != 0;
  ready.input = count == 3 && fds[2].revents != 0;
  return ready;
}

HostEvent TerminalHost::wait_event(std::optional<Micros> deadline) {
  std::optional<Clock::time_point> until;
  if (deadline) until = started_ + *deadline;
  for (;;) {
    if (!keys_.empty()) {
      HostEvent event{HostEvent::kKey, keys_.front(), 0};
      keys_.pop_front();
      return event;
    }
    if (quit_signal_) {
      signals_.take_quit();
      return {HostEvent::kQuit, {}, 128 + quit_signal_};
    }
    // A terminal that has gone away ends the run as a hang-up would.
    if (input_closed_) return {HostEvent::kQuit, {}, 128 + SIGHUP};
    // Signals may have been collected while the host waited for something
    // else (a resize, the end of a stop).
    if (signals_caught_) {
      take_signals();
      continue;
    }
    // The locks as they are now, before the wait and the keys after it.
    take_locks();
    if (!keys_.empty()) continue;
    // The sound device may want to be let go during the wait: wake for it
    // then, and wait on.
    notice_size();
    std::optional<Clock::time_point> wake = until;
    if (std::optional<Micros> again = tones_->idle(now())) {
      if (!wake || started_ + *again < *wake) wake = started_ + *again;
    }
    if (!sent_size_changes_ && screen_ && (!wake || Clock::now() + kSizePoll < *wake)) wake = Clock::now() + kSizePoll;
    // Bytes the probe holds become keys when their time is up.
    if (std::optional<Clock::time_point> held = probe_ ? probe_->deadline() : std::nullopt)
      if (!wake || *held < *wake) wake = *held;
    // A cursor held for the answers shows once they are given up.
    if (probe_ && probe_->awaiting(Clock::now()) && (!wake || probe_->patience_end() < *wake)) wake = probe_->patience_end();
    Ready ready = wait_ready(wake);
    if (ready.signals) take_signals();
    if (ready.locks) take_locks();
    if (ready.input) read_input();
    expire_held();
    if (!keys_.empty() || quit_signal_ || input_closed_) continue;
    if (until && Clock::now() >= *until) return {HostEvent::kTimeout, {}, 0};
  }
}

std::string_view TerminalHost::read_some(char* buffer, std::size_t size, std::string_view what) {
  for (;;) {
    const ssize_t count = read(tty_.input(), buffer, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) input_closed_ = true;
      return {};
    }
    const std::string_view got(buffer, static_cast<std::size_t>(count));
    log_.bytes(what, got);
    return got;
  }
}

void TerminalHost::read_input() {
  char buffer[4096];
  for (;;) {
    const std::string_view got = read_some(buffer, sizeof buffer, "read");
    if (got.empty()) return;
    take_input(got);
    decode_unread(false);
    if (unread_.empty()) return;
    // The start of a sequence: its rest follows at once, or never.
    if (!wait_ready(Clock::now() + kSequenceGap).input) {
      decode_unread(true);
      return;
    }
  }
}

void TerminalHost::decode_unread(bool complete) {
  DecodedInput decoded = decode_input(unread_, complete, terminal_.utf8, screen_ && terminal_.kitty_keyboard && screen_->showing());
  unread_.erase(0, complete ? unread_.size() : decoded.used);
  // A change made before these keys (on a console, which tells of none
  // by itself) reaches the console ahead of them.
  if (!decoded.keys.empty()) take_locks();
  for (KeyPress key : decoded.keys) {
    if (locks_ & kLocksKnown && !(key.locks & kLocksKnown)) key = with_locks(key, locks_);
    if (log_.on()) log_.line("key " + key_name(key) + locks_text(key.locks));
    if (key.locks & kLocksKnown) console_has_locks_ = true;
    queue(key);
  }
}

void TerminalHost::take_locks() {
  if (!lights_) return;
  const std::optional<std::uint8_t> now = lights_->read();
  std::vector<std::string> notes = lights_->take_notes();
  for (const std::string& note : notes) log_.line(note);
  if (!now) {
    if (!lights_->failed()) return;  // no answer yet
    if (notes.empty() && log_.on()) log_.line("locks no longer from " + lights_->source());
    lights_.reset();
    if (terminal_.keypad_told_apart) {
      describe();
      if (screen_) screen_->describe(terminal_);
    }
    return;
  }
  if (*now == locks_) return;
  if (log_.on()) log_.line(std::string(locks_ & kLocksKnown ? "locks changed:" : "locks known:") + locks_text(*now));
  // Not at the notice's drop of keys: a change there is a change all the
  // same. Before the console's byte has seen states with a press, the
  // first press tells it those it was made from.
  if (given_locks_ || console_has_locks_) {
    const std::uint8_t before = console_has_locks_ ? locks_ : *given_locks_;
    if (*now != before) {
      const Key lock_key = (*now ^ before) & kCapsLockOn ? Key::kCapsLock : Key::kNumLock;
      if (!console_has_locks_) keys_.push_back(KeyPress{lock_key, 0, 0, before});
      keys_.push_back(KeyPress{lock_key, 0, 0, *now});
      console_has_locks_ = true;
    }
  }
  locks_ = *now;
}

void TerminalHost::queue(const KeyPress& key) {
  if (key.key == Key::kCharacter && key.code == 'z' && key.modifiers == kCtrlHeld) {
    suspend();
    return;
  }
  // Keys typed at the notice would act on a screen nobody sees.
  if (screen_ && screen_->notice_shown()) return;
  keys_.push_back(key);
}

void TerminalHost::notice_size() {
  // Whatever the signals say: a terminal that is not ours sends none.
  if (!screen_) return;
  TerminalSize size = tty_.size();
  if (size.rows > 0 && size != screen_->size()) screen_->resize(size);
}

void TerminalHost::take_signals() {
  signals_caught_ |= signals_.drain();
  auto take = [this](int signal) {
    bool caught = (signals_caught_ & SignalPipe::bit(signal)) != 0;
    signals_caught_ &= ~SignalPipe::bit(signal);
    return caught;
  };
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    if (take(signal) && !quit_signal_) quit_signal_ = signal;
  if (quit_signal_) return;
  if (take(SIGTSTP)) suspend();
  if (take(SIGCONT)) resume();
  if (take(SIGWINCH)) {
    const TerminalSize size = tty_.size();
    if (log_.on()) log_.line("size " + size_text(size));
    if (screen_) screen_->resize(size);
  }
}

void TerminalHost::suspend() {
  tones_->stop();
  if (screen_) screen_->leave();
  tty_.restore();
  tty_.release_standard_error();
  signals_.stop_process();
  // Continued: the SIGCONT that woke us is this resume.
  signals_caught_ |= signals_.drain();
  signals_caught_ &= ~SignalPipe::bit(SIGCONT);
  resume();
}

void TerminalHost::resume() {
  // The shell may have changed the modes while we were stopped.
  tty_.enter_raw();
  tty_.hold_standard_error();
  if (screen_) screen_->redraw(tty_.size());
}

}  // namespace

std::unique_ptr<Host> make_terminal_host(int input, int output) {
  std::setlocale(LC_ALL, "");
  return std::make_unique<TerminalHost>(input, output, std::getenv(kDebugLogVariable));
}

std::unique_ptr<Host> make_terminal_host() { return make_terminal_host(STDIN_FILENO, STDOUT_FILENO); }

}  // namespace kpg
