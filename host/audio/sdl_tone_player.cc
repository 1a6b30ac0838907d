#include "host/audio/sdl_tone_player.h"

#include <SDL.h>

#include <cstring>

#include "host/audio/quiet_output.h"

namespace kpg {

std::unique_ptr<SdlTonePlayer> SdlTonePlayer::open_device() {
  std::unique_ptr<SdlTonePlayer> player(new SdlTonePlayer);
  if (!player->open_now()) return nullptr;
  return player;
}

SdlTonePlayer::~SdlTonePlayer() {
  if (device_ != 0) close_now();
}

bool SdlTonePlayer::open_now() {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // Again at every opening: the subsystem's quitting may have unloaded the
  // library, and with it our handler.
  silence_alsa_messages();

  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kWantedBufferSamples;
  wanted.callback = fill_callback;
  wanted.userdata = this;
  SDL_AudioSpec opened{};
  // The device opens paused: the callback runs only once the rate and
  // channels it fills are set below.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &opened,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ != 0 && opened.freq > 0 && opened.channels != 0 && opened.format == AUDIO_F32SYS) {
    if (opened.freq != wave_.sample_rate()) wave_ = SquareWave(opened.freq);
    sample_rate_ = opened.freq;
    channels_ = opened.channels;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
  const std::size_t channels = static_cast<std::size_t>(self.channels_);
  const std::size_t frames = static_cast<std::size_t>(bytes) / (sizeof(float) * channels);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    float sample = self.wave_.next();
    for (std::size_t channel = 0; channel < channels; ++channel) {
      std::memcpy(stream, &sample, sizeof sample);
      stream += sizeof sample;
    }
  }
}

void SdlTonePlayer::start(int frequency_hz, Micros length) {
  quiet_from_.reset();
  // A failed opening leaves the tone unheard; the wave still takes it, so
  // that nothing of the one before comes back.
  if (device_ == 0 && frequency_hz > 0 && length > Micros(0)) open_now();
  std::int64_t samples = length_in_samples(length, sample_rate_);
  if (device_ != 0) SDL_LockAudioDevice(device_);
  wave_.start(frequency_hz, samples);
  if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

void SdlTonePlayer::stop() {
  quiet_from_.reset();
  if (device_ != 0) SDL_LockAudioDevice(device_);
  wave_.stop();
  if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

std::optional<Micros> SdlTonePlayer::idle(Micros now) {
  if (device_ == 0) return std::nullopt;
  if (!quiet_from_) {
    SDL_LockAudioDevice(device_);
    const std::int64_t left = wave_.samples_left();
    SDL_UnlockAudioDevice(device_);
    quiet_from_ = now + Micros((left * 1'000'000 + sample_rate_ - 1) / sample_rate_);
  }
  const Micros close_at = *quiet_from_ + kIdleTime;
  if (now < close_at) return close_at;
  close_now();
  return std::nullopt;
}

}  // namespace kpg
