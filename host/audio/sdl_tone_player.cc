#include "host/audio/sdl_tone_player.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "host/audio/quiet_output.h"
#include "host/audio/tone_stream.h"

namespace kpg {
namespace {

/// How soon idle() asks to be called again while the device is opening or
/// closing, so that the host's wait learns of the outcome without waiting
/// for it.
constexpr Micros kAskAgain{10'000};

}  // namespace

class SdlTonePlayer::Device : public std::enable_shared_from_this<Device> {
 public:
  /// Where the device is; changed by the program (to kOpening, kClosing)
  /// and by the sound thread (to kOpen, kClosed) under tasks_lock_.
  enum class State { kClosed, kOpening, kOpen, kClosing };

  /// Initialises the audio subsystem and opens and starts the device; on
  /// failure undoes both and returns false. Writes nothing to the terminal.
  bool open_now();
  /// Closes the device and quits the audio subsystem.
  void close_now();
  /// Moves to `state` (kOpening or kClosing) for the sound thread to carry
  /// out, starting the thread if it does not run yet; false when it cannot
  /// start. tasks_lock_ held.
  bool hand_over(State state);
  /// The sound thread: opens and closes the device as asked, until quit_.
  void run();
  /// Passes what the sound thread found (a device that would not open) to
  /// the note, on the program's thread. tasks_lock_ not held.
  void pass_on_findings();
  /// The player goes: the sound thread closes the device and ends, joined
  /// when it does so within kLetGoTime, else let go.
  void let_go();
  static void fill_callback(void* device, std::uint8_t* stream, int bytes);

  void start(int frequency_hz, Micros length, Micros now);
  void stop();
  std::optional<Micros> idle(Micros now);
  void settle();

  std::atomic<std::uint32_t> device_{0};  ///< an SDL_AudioDeviceID; 0 while closed
  std::atomic<int> channels_{1};
  std::atomic<bool> has_device_{true};
  std::function<void(std::string_view)> note_;

  mutable std::mutex tasks_lock_;  ///< guards the fields below, the program's and the sound thread's
  std::condition_variable tasks_changed_;
  State state_ = State::kClosed;
  bool reopen_ = false;     ///< a tone came while closing: open again after
  bool quit_ = false;       ///< the player goes: the sound thread ends
  bool ended_ = false;      ///< the sound thread has done its last work
  bool no_thread_ = false;  ///< the sound thread could not start: silent for good
  bool told_no_device_ = false;  ///< the note has the last failed opening
  Micros asked_at_{0};      ///< host time of the tone that asked for the opening under way
  /// After a failed opening: no tone before this host time tries again.
  std::optional<Micros> retry_from_;
  std::string finding_;     ///< what the sound thread found, for the note
  std::thread sound_thread_;

  std::mutex lock_;  ///< guards the fields below between the program and the callback
  ToneStream stream_{kSampleRate, kLeadSamples};
  /// Host time from which the player counts the idle time after a stop;
  /// reckoned at the first idle() after it.
  std::optional<Micros> stopped_at_;
  bool stopped_ = false;
};

SdlTonePlayer::SdlTonePlayer() : device_(std::make_shared<Device>()) {}

std::unique_ptr<SdlTonePlayer> SdlTonePlayer::create(std::function<void(std::string_view)> note) {
  // Before any thread of ours can run SDL's audio code.
  silence_sdl_log();
  std::unique_ptr<SdlTonePlayer> player(new SdlTonePlayer);
  player->device_->note_ = std::move(note);
  return player;
}

std::unique_ptr<SdlTonePlayer> SdlTonePlayer::open_device() {
  std::unique_ptr<SdlTonePlayer> player = create();
  if (!player->device_->open_now()) return nullptr;
  player->device_->state_ = Device::State::kOpen;
  return player;
}

SdlTonePlayer::~SdlTonePlayer() { device_->let_go(); }

void SdlTonePlayer::start(int frequency_hz, Micros length, Micros now) { device_->start(frequency_hz, length, now); }
void SdlTonePlayer::stop() { device_->stop(); }
std::optional<Micros> SdlTonePlayer::idle(Micros now) { return device_->idle(now); }
void SdlTonePlayer::settle() { device_->settle(); }
bool SdlTonePlayer::has_device() const { return device_->has_device_; }
bool SdlTonePlayer::device_open() const { return device_->device_ != 0; }
int SdlTonePlayer::channels() const { return device_->channels_; }

bool SdlTonePlayer::has_sound_thread() const {
  std::lock_guard<std::mutex> guard(device_->tasks_lock_);
  return device_->sound_thread_.joinable();
}

void SdlTonePlayer::Device::let_go() {
  std::unique_lock<std::mutex> guard(tasks_lock_);
  quit_ = true;
  tasks_changed_.notify_all();
  if (sound_thread_.joinable()) {
    // The sound thread closes what it opened; one caught in a driver (an
    // opening or a closing that does not end) keeps this Device alive and
    // is left to finish, or not, on its own.
    const auto bound = std::chrono::microseconds(kLetGoTime);
    if (tasks_changed_.wait_for(guard, bound, [this] { return ended_; })) {
      guard.unlock();
      sound_thread_.join();
    } else {
      sound_thread_.detach();
    }
    return;
  }
  guard.unlock();
  // A device opened without the thread (open_device) is closed here.
  if (device_ != 0) close_now();
}

bool SdlTonePlayer::Device::open_now() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    has_device_ = false;
    return false;
  }
  // Again at every opening: the subsystem's quitting may have unloaded the
  // library, and with it our handler.
  silence_alsa_messages();

  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kWantedBufferSamples;
  wanted.callback = fill_callback;
  wanted.userdata = this;
  SDL_AudioSpec opened{};
  // The device opens paused: the callback runs only once the channels it
  // fills are set below.
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &opened, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device != 0 && opened.channels != 0) {
    channels_ = opened.channels;
    device_ = device;
    has_device_ = true;
    SDL_PauseAudioDevice(device, 0);
    return true;
  }
  if (device != 0) SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  has_device_ = false;
  return false;
}

void SdlTonePlayer::Device::close_now() {
  // Waits for the audio thread to end, about a buffer.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlTonePlayer::Device::hand_over(State state) {
  if (no_thread_) return false;
  if (!sound_thread_.joinable()) {
    try {
      // The thread holds the Device it works on, so that one let go while
      // it hangs in a driver still has it.
      sound_thread_ = std::thread([self = shared_from_this()] { self->run(); });
    } catch (const std::system_error& refusal) {
      no_thread_ = true;
      has_device_ = false;
      finding_ = std::string("no sound: the sound thread cannot start (") + refusal.what() + ")";
      return false;
    }
  }
  state_ = state;
  tasks_changed_.notify_all();
  return true;
}

void SdlTonePlayer::Device::run() {
  std::unique_lock<std::mutex> guard(tasks_lock_);
  for (;;) {
    tasks_changed_.wait(guard, [this] { return quit_ || state_ == State::kOpening || state_ == State::kClosing; });
    if (quit_) break;
    const State doing = state_;
    guard.unlock();
    bool opened = false;
    std::string failure;
    if (doing == State::kOpening) {
      opened = open_now();
      if (!opened) failure = SDL_GetError();
    } else {
      close_now();
    }
    guard.lock();
    if (doing == State::kOpening) {
      state_ = opened ? State::kOpen : State::kClosed;
      // Told once until a device opens again: a machine without sound
      // tries again every kRetryTime while tones come.
      if (!opened && !told_no_device_) finding_ = "no sound device: " + failure;
      told_no_device_ = !opened;
      if (opened) {
        retry_from_.reset();
      } else {
        retry_from_ = asked_at_ + kRetryTime;
      }
    } else {
      state_ = reopen_ ? State::kOpening : State::kClosed;
      reopen_ = false;
    }
    tasks_changed_.notify_all();
  }
  guard.unlock();
  if (device_ != 0) close_now();
  SDL_TLSCleanup();  // what SDL keeps for this thread (its error text)
  guard.lock();
  ended_ = true;
  tasks_changed_.notify_all();
}

void SdlTonePlayer::Device::pass_on_findings() {
  std::string finding;
  {
    std::lock_guard<std::mutex> guard(tasks_lock_);
    finding.swap(finding_);
  }
  if (!finding.empty() && note_) note_(finding);
}

void SdlTonePlayer::Device::fill_callback(void* device, std::uint8_t* stream, int bytes) {
  auto& self = *static_cast<Device*>(device);
  const std::size_t channels = static_cast<std::size_t>(self.channels_.load());
  const std::size_t frames = static_cast<std::size_t>(bytes) / (sizeof(float) * channels);
  // SDL's buffers are small (kWantedBufferSamples frames); a stack array
  // covers them without allocating, larger ones are filled in pieces.
  float samples[2048];
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t count = std::min(frames - done, std::size(samples));
    {
      std::lock_guard<std::mutex> guard(self.lock_);
      self.stream_.fill(std::span<float>(samples, count));
    }
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t channel = 0; channel < channels; ++channel) {
        std::memcpy(stream, &samples[i], sizeof(float));
        stream += sizeof(float);
      }
    }
    done += count;
  }
}

void SdlTonePlayer::Device::start(int frequency_hz, Micros length, Micros now) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stream_.start(frequency_hz, length, now);
    stopped_ = false;
    stopped_at_.reset();
  }
  if (frequency_hz <= 0 || length <= Micros(0)) return;
  {
    std::lock_guard<std::mutex> guard(tasks_lock_);
    const bool may_open = !retry_from_ || now >= *retry_from_;
    if (state_ == State::kClosed && may_open) {
      asked_at_ = now;
      hand_over(State::kOpening);
    } else if (state_ == State::kClosing) {
      // A device that was open: no failure to wait after.
      asked_at_ = now;
      reopen_ = true;
    }
  }
  pass_on_findings();
}

void SdlTonePlayer::Device::stop() {
  std::lock_guard<std::mutex> guard(lock_);
  stream_.stop();
  stopped_ = true;
  stopped_at_.reset();
}

void SdlTonePlayer::Device::settle() {
  std::unique_lock<std::mutex> guard(tasks_lock_);
  tasks_changed_.wait(guard, [this] { return state_ == State::kOpen || state_ == State::kClosed; });
}

std::optional<Micros> SdlTonePlayer::Device::idle(Micros now) {
  pass_on_findings();
  {
    std::lock_guard<std::mutex> guard(tasks_lock_);
    if (state_ == State::kOpening || state_ == State::kClosing) return now + kAskAgain;
    if (state_ == State::kClosed) return std::nullopt;
  }
  Micros quiet = now;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopped_ || !stream_.quiet_from()) {
      if (!stopped_at_) stopped_at_ = now;
      quiet = *stopped_at_;
    } else {
      quiet = *stream_.quiet_from();
    }
  }
  const Micros close_at = quiet + kIdleTime;
  if (now < close_at) return close_at;
  std::unique_lock<std::mutex> guard(tasks_lock_);
  if (state_ != State::kOpen) return std::nullopt;
  if (hand_over(State::kClosing)) return std::nullopt;
  // No thread to close it on: closed here, as it was opened.
  guard.unlock();
  close_now();
  guard.lock();
  state_ = State::kClosed;
  guard.unlock();
  pass_on_findings();
  return std::nullopt;
}

}  // namespace kpg
