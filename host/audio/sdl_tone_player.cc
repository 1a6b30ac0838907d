#include "host/audio/sdl_tone_player.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "host/audio/quiet_output.h"

namespace kpg {

std::unique_ptr<SdlTonePlayer> SdlTonePlayer::create() { return std::unique_ptr<SdlTonePlayer>(new SdlTonePlayer); }

std::unique_ptr<SdlTonePlayer> SdlTonePlayer::open_device() {
  std::unique_ptr<SdlTonePlayer> player = create();
  if (!player->open_now()) return nullptr;
  return player;
}

SdlTonePlayer::~SdlTonePlayer() {
  settle();
  if (device_ != 0) close_now();
}

bool SdlTonePlayer::open_now() {
  QuietStderr quiet;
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
  QuietStderr quiet;
  // Waits for the audio thread to end, about a buffer.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
  if (device_ != 0 || opener_.joinable() || frequency_hz <= 0 || length <= Micros(0)) return;
  opener_ = std::thread([this] {
    open_now();
    SDL_TLSCleanup();  // what SDL keeps for this thread (its error text)
  });
}

void SdlTonePlayer::stop() {
  std::lock_guard<std::mutex> guard(lock_);
  stream_.stop();
  stopped_ = true;
  stopped_at_.reset();
}

void SdlTonePlayer::settle() {
  if (opener_.joinable()) opener_.join();
}

std::optional<Micros> SdlTonePlayer::idle(Micros now) {
  if (opener_.joinable()) {
    // Opening: ask again soon rather than block the host's wait on it.
    if (device_ == 0 && has_device_) return now + Micros(10'000);
    opener_.join();
  }
  if (device_ == 0) return std::nullopt;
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
  close_now();
  return std::nullopt;
}

}  // namespace kpg
