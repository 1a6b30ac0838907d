#include "host/audio/tone_player.h"

#include "host/audio/sdl_tone_player.h"

namespace kpg {

namespace {

// Without a device the tones are simply not heard: the console times them
// on the host clock, so the program's pace does not change.
class SilentTonePlayer : public TonePlayer {
 public:
  void start(int, Micros) override {}
  void stop() override {}
  bool has_device() const override { return false; }
};

}  // namespace

std::unique_ptr<TonePlayer> TonePlayer::open() {
  if (auto player = SdlTonePlayer::open_device()) return player;
  return std::make_unique<SilentTonePlayer>();
}

}  // namespace kpg
