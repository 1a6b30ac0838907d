#include "host/audio/sdl_tone_player.h"

#include <SDL.h>

#include <cstring>

#include "host/audio/quiet_output.h"

namespace kpg {

std::unique_ptr<SdlTonePlayer> SdlTonePlayer::open_device() {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  silence_alsa_messages();
  // From here the player's destructor undoes what is done.
  std::unique_ptr<SdlTonePlayer> player(new SdlTonePlayer);

  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kWantedBufferSamples;
  wanted.callback = fill_callback;
  wanted.userdata = player.get();
  SDL_AudioSpec opened{};
  // The device opens paused: the callback runs only once the player below
  // knows the rate and channels it fills.
  player->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &opened,
                                        SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (player->device_ == 0) return nullptr;
  if (opened.freq <= 0 || opened.channels == 0 || opened.format != AUDIO_F32SYS) return nullptr;
  player->sample_rate_ = opened.freq;
  player->channels_ = opened.channels;
  player->wave_ = SquareWave(opened.freq);
  SDL_PauseAudioDevice(player->device_, 0);
  return player;
}

SdlTonePlayer::~SdlTonePlayer() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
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
  std::int64_t samples = length_in_samples(length, sample_rate_);
  SDL_LockAudioDevice(device_);
  wave_.start(frequency_hz, samples);
  SDL_UnlockAudioDevice(device_);
}

void SdlTonePlayer::stop() {
  SDL_LockAudioDevice(device_);
  wave_.stop();
  SDL_UnlockAudioDevice(device_);
}

}  // namespace kpg
