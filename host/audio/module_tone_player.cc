// The program's side of the sound module: a player that stands in for the
// module's until a tone is to be heard.
#include <string>
#include <utility>

#include "host/audio/sound_module.h"
#include "host/modules/module.h"

namespace kpg {
namespace {

class ModuleTonePlayer final : public TonePlayer {
 public:
  ModuleTonePlayer(std::filesystem::path folder, std::function<void(std::string_view)> report)
      : folder_(std::move(folder)), report_(std::move(report)) {}

  void start(int frequency_hz, Micros length, Micros now) override {
    // A rest or a tone of no length is heard by nobody: the module waits
    // for one that is, as the device's opening does.
    if (!player_ && !tried_ && frequency_hz > 0 && length > Micros(0)) load();
    if (player_) player_->start(frequency_hz, length, now);
  }
  void stop() override {
    if (player_) player_->stop();
  }
  std::optional<Micros> idle(Micros now) override { return player_ ? player_->idle(now) : std::nullopt; }
  void settle() override {
    if (player_) player_->settle();
  }
  bool has_device() const override { return player_ ? player_->has_device() : !tried_; }

 private:
  void load() {
    tried_ = true;
    std::string error;
    auto* entry = module_function<SoundModuleEntry>(folder_, kSoundModule, kSoundModuleEntry, error);
    if (entry != nullptr) {
      player_.reset(entry(report_));
    } else if (report_) {
      report_("sound: no tones: " + error);
    }
  }

  std::filesystem::path folder_;
  std::function<void(std::string_view)> report_;
  std::unique_ptr<TonePlayer> player_;
  bool tried_ = false;
};

}  // namespace

std::unique_ptr<TonePlayer> open_sound_module(const std::filesystem::path& folder,
                                              std::function<void(std::string_view)> report) {
  return std::make_unique<ModuleTonePlayer>(folder, std::move(report));
}

}  // namespace kpg
