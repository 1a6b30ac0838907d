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
  ModuleTonePlayer(const ModuleFolder& folder, std::function<void(std::string_view)> report)
      : report_(std::move(report)),
        module_(kSoundModule, folder, [this](std::string_view line) {
          if (report_) report_("sound: no tones: " + std::string(line));
        }) {}

  void start(int frequency_hz, Micros length, Micros now) override {
    // A rest or a tone of no length is heard by nobody: the module waits
    // for one that is, as the device's opening does.
    if (!player_ && !module_.tried() && frequency_hz > 0 && length > Micros(0)) load();
    if (player_) player_->start(frequency_hz, length, now);
  }
  void stop() override {
    if (player_) player_->stop();
  }
  std::optional<Micros> idle(Micros now) override { return player_ ? player_->idle(now) : std::nullopt; }
  void settle() override {
    if (player_) player_->settle();
  }
  bool has_device() const override { return player_ ? player_->has_device() : !module_.tried(); }

 private:
  void load() {
    if (SoundModuleEntry* entry = module_.get()) player_.reset(entry(report_));
  }

  std::function<void(std::string_view)> report_;
  Module<SoundModuleEntry> module_;
  std::unique_ptr<TonePlayer> player_;
};

}  // namespace

std::unique_ptr<TonePlayer> open_sound_module(const ModuleFolder& folder,
                                              std::function<void(std::string_view)> report) {
  return std::make_unique<ModuleTonePlayer>(folder, std::move(report));
}

}  // namespace kpg
