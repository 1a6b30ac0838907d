// The player's sound thread: the device is opened and closed there, so a
// driver that fails, or hangs, never holds up the host's wait, and a
// system that refuses the thread (or SDL's audio thread) costs the sound
// alone, with one line for the debug log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/sdl_tone_player.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/refused_threads.h"
#include "tests/support/temp_folder.h"

namespace kpg {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempFolder;

constexpr Micros kDownKeyTone{41'193};

/// The headless host with the player's idle() called before every wait,
/// as the real hosts call it; the virtual clock does not move for it.
class IdlingHost : public testing::SoundingHost {
 public:
  explicit IdlingHost(TonePlayer& player) : SoundingHost(player), player_(player) {}
  HostEvent wait_event(std::optional<Micros> deadline) override {
    player_.idle(now());
    return SoundingHost::wait_event(deadline);
  }

 private:
  TonePlayer& player_;
};

/// The lines a player gave for the debug log.
struct Notes {
  std::vector<std::string> lines;
  std::function<void(std::string_view)> taker() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

/// SDL's disk driver writing into a FIFO nobody reads: a device whose
/// opening does not end until someone opens the FIFO for reading.
struct HangingDiskDriver {
  TempFolder folder;
  const std::string fifo = (folder.path() / "nobody-reads").string();
  const bool made = mkfifo(fifo.c_str(), 0600) == 0;
  ScopedEnv disk{"SDL_AUDIODRIVER", "disk"};
  ScopedEnv file{"SDL_DISKAUDIOFILE", fifo};
  ScopedEnv delay{"SDL_DISKAUDIODELAY", "10"};
};

// A driver that failed once, then one whose opening never ends (the disk
// driver writing into a FIFO nobody reads): the guide's run on the virtual
// clock goes on as without sound, every wait returns, and the opening is
// left to finish on its own.
TEST(SoundThreadTest, AFailingOrHangingDriverNeverHoldsUpTheHostsWait) {
  if (!testing::sdl_has_audio_driver("disk")) GTEST_SKIP() << "this SDL build has no disk audio driver";
  const char* script = "x<down>a<right>";
  HeadlessHost plain;
  plain.type(script);
  testing::run_guide(plain);
  ASSERT_EQ(plain.tones().size(), 4u);

  auto player = SdlTonePlayer::create();
  {
    ScopedEnv failing("SDL_AUDIODRIVER", "no-such-driver");
    player->start(400, Micros(113'284), Micros(0));
    player->settle();
    ASSERT_FALSE(player->has_device());
  }
  HangingDiskDriver hanging;
  ASSERT_TRUE(hanging.made);
  const std::string& fifo = hanging.fifo;

  IdlingHost host(*player);
  host.type(script);
  auto run = std::async(std::launch::async, [&] { testing::run_guide(host); });
  const bool returned = run.wait_for(20s) == std::future_status::ready;
  // Reading the FIFO lets the opening finish, whatever became of the run.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::atomic<bool> done{false};
  std::thread drain([&] {
    char buffer[4096];
    while (!done) {
      if (read(reader, buffer, sizeof buffer) <= 0) std::this_thread::sleep_for(1ms);
    }
  });
  run.wait();
  player->settle();
  player.reset();
  done = true;
  drain.join();
  close(reader);

  ASSERT_TRUE(returned) << "a wait was held up by the device's opening";
  EXPECT_TRUE(host.script_exhausted());
  EXPECT_EQ(host.key_times(), plain.key_times());
  ASSERT_EQ(host.tones().size(), plain.tones().size());
  for (std::size_t i = 0; i < plain.tones().size(); ++i) EXPECT_EQ(host.tones()[i].start, plain.tones()[i].start);
}

// While the device is opening, idle() asks to be called again soon rather
// than wait for it.
TEST(SoundThreadTest, IdleAsksAgainWhileTheDeviceIsOpeningAndNeverWaits) {
  if (!testing::sdl_has_audio_driver("disk")) GTEST_SKIP() << "this SDL build has no disk audio driver";
  HangingDiskDriver hanging;
  ASSERT_TRUE(hanging.made);
  const std::string& fifo = hanging.fifo;
  auto player = SdlTonePlayer::create();
  player->start(74, kDownKeyTone, Micros(0));
  const std::optional<Micros> again = player->idle(Micros(5'000));
  EXPECT_FALSE(player->device_open());
  ASSERT_TRUE(again.has_value());
  EXPECT_GT(*again, Micros(5'000));
  EXPECT_LE(*again, Micros(5'000) + Micros(50'000));
  // Someone reads the FIFO: the opening finishes, and only now does
  // settle() return.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  player->settle();
  EXPECT_TRUE(player->device_open());
  player.reset();  // before the reader goes, which a writer would not survive
  close(reader);
}

// No thread for the sound: the tones go unheard, the player says once why,
// and nothing throws; threads to be had again bring no sound back (the
// guide stays silent for the run rather than try at every tone).
TEST(SoundThreadTest, WithoutItsThreadThePlayerIsSilentAndSaysSoOnce) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  Notes notes;
  auto player = SdlTonePlayer::create(notes.taker());
  {
    testing::RefusedThreads refused;
    player->start(400, Micros(113'284), Micros(0));
    player->start(74, kDownKeyTone, Micros(113'284));
    EXPECT_EQ(player->idle(Micros(200'000)), std::nullopt);
  }
  player->start(74, kDownKeyTone, Micros(300'000));
  player->settle();
  EXPECT_FALSE(player->has_device());
  EXPECT_FALSE(player->device_open());
  EXPECT_FALSE(player->has_sound_thread());
  ASSERT_EQ(notes.lines.size(), 1u);
  EXPECT_NE(notes.lines[0].find("sound thread"), std::string::npos) << notes.lines[0];
}

// SDL's own audio thread refused at an opening: that opening fails like a
// missing device (one note), and the first tone past the retry time, with
// threads to be had, opens the device.
TEST(SoundThreadTest, WithoutSdlsAudioThreadThatOpeningFailsAndTheNextOneWorks) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  Notes notes;
  auto player = SdlTonePlayer::create(notes.taker());
  player->start(400, Micros(113'284), Micros(0));  // the sound thread starts
  player->settle();
  ASSERT_TRUE(player->device_open());
  std::optional<Micros> close_at = player->idle(Micros(0));
  ASSERT_TRUE(close_at.has_value());
  player->idle(*close_at);
  player->settle();
  ASSERT_FALSE(player->device_open());
  {
    testing::RefusedThreads refused;
    player->start(74, kDownKeyTone, *close_at + Micros(1'000));
    player->settle();
    EXPECT_FALSE(player->device_open());
    EXPECT_FALSE(player->has_device());
    player->start(74, kDownKeyTone, *close_at + SdlTonePlayer::kRetryTime + Micros(100'000));
    player->settle();
  }
  player->idle(*close_at + SdlTonePlayer::kRetryTime + Micros(200'000));
  ASSERT_EQ(notes.lines.size(), 1u) << "the same failure told twice";
  EXPECT_NE(notes.lines[0].find("no sound device"), std::string::npos) << notes.lines[0];
  player->start(74, kDownKeyTone, *close_at + 2 * SdlTonePlayer::kRetryTime + Micros(300'000));
  player->settle();
  EXPECT_TRUE(player->device_open());
  EXPECT_TRUE(player->has_device());
}

}  // namespace
}  // namespace kpg
