#include "host/audio/sdl_tone_player.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <system_error>

#include "host/audio/quiet_output.h"

namespace kpg {
namespace {

/// How soon idle() asks to be called again while the device is opening or
/// closing, so that the host's wait learns of the outcome without waiting
/// for it.
constexpr Micros kAskAgain{10'000};

}  // namespace

std::unique_ptr<SdlTonePlayer> SdlTonePlayer::create(std::function<void(std::string_view)> note) {
  // Before any thread of ours can run SDL's audio code.
  silence_sdl_log();
  std::unique_ptr<SdlTonePlayer> player(new SdlTonePlayer);
  player->note_ = std::move(note);
  return player;
}

std::unique_ptr<SdlTonePlayer> SdlTonePlayer::open_device() {
  std::unique_ptr<SdlTonePlayer> player = create();
  if (!player->open_now()) return nullptr;
  player->state_ = State::kOpen;
  return player;
}

SdlTonePlayer::~SdlTonePlayer() {
  {
    std::lock_guard<std::mutex> guard(tasks_lock_);
    quit_ = true;
  }
  tasks_changed_.notify_all();
  // The sound thread closes what it opened; a device opened without it
  // (open_device) is closed here.
  if (sound_thread_.joinable()) sound_thread_.join();
  if (device_ != 0) close_now();
}

bool SdlTonePlayer::has_sound_thread() const {
  std::lock_guard<std::mutex> guard(tasks_lock_);
  return sound_thread_.joinable();
}

bool SdlTonePlayer::open_now() {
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

void SdlTonePlayer::close_now() {
  // Waits for the audio thread to end, about a buffer.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlTonePlayer::hand_over(State state) {
  if (no_thread_) return false;
  if (!sound_thread_.joinable()) {
    try {
      sound_thread_ = std::thread([this] { run(); });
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

void SdlTonePlayer::run() {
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
      // tries at every tone.
      if (!opened && !told_no_device_) finding_ = "no sound device: " + failure;
      told_no_device_ = !opened;
    } else {
      state_ = reopen_ ? State::kOpening : State::kClosed;
      reopen_ = false;
    }
    tasks_changed_.notify_all();
  }
  guard.unlock();
  if (device_ != 0) close_now();
  SDL_TLSCleanup();  // what SDL keeps for this thread (its error text)
}

void SdlTonePlayer::pass_on_findings() {
  std::string finding;
  {
    std::lock_guard<std::mutex> guard(tasks_lock_);
    finding.swap(finding_);
  }
  if (!finding.empty() && note_) note_(finding);
}

void SdlTonePlayer::fill_callback(void* player, std::uint8_t* stream, int bytes) {
  auto& self = *static_cast<SdlTonePlayer*>(player);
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

void SdlTonePlayer::start(int frequency_hz, Micros length, Micros now) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stream_.start(frequency_hz, length, now);
    stopped_ = false;
    stopped_at_.reset();
  }
  if (frequency_hz <= 0 || length <= Micros(0)) return;
  {
    std::lock_guard<std::mutex> guard(tasks_lock_);
    if (state_ == State::kClosed) {
      hand_over(State::kOpening);
    } else if (state_ == State::kClosing) {
      reopen_ = true;
    }
  }
  pass_on_findings();
}

void SdlTonePlayer::stop() {
  std::lock_guard<std::mutex> guard(lock_);
  stream_.stop();
  stopped_ = true;
  stopped_at_.reset();
}

void SdlTonePlayer::settle() {
  std::unique_lock<std::mutex> guard(tasks_lock_);
  tasks_changed_.wait(guard, [this] { return state_ == State::kOpen || state_ == State::kClosed; });
}

std::optional<Micros> SdlTonePlayer::idle(Micros now) {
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
