#include "host/windows/wave_tone_player.h"

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <span>

#include "host/audio/tone_stream.h"
#include "host/windows/wave_feed.h"

namespace kpg {
namespace {

/// Silence after which the device is let go.
constexpr Micros kIdleTime{1'000'000};

/// How long the end waits for the sound thread to close the device; one
/// caught in a driver that does not return is let go.
constexpr DWORD kLetGoMilliseconds = 250;

/// The system's wave output, its buffers finished signalled on `done`.
class WinmmWaveOut final : public WaveOut {
 public:
  explicit WinmmWaveOut(HANDLE done) : done_(done) {}

  unsigned open(int sample_rate) override {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = static_cast<DWORD>(sample_rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = format.nSamplesPerSec * 2;
    const MMRESULT result =
        waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done_), 0, CALLBACK_EVENT);
    if (result != MMSYSERR_NOERROR) device_ = nullptr;
    return result;
  }
  void prepare(std::size_t index, std::span<const std::int16_t> samples) override {
    WAVEHDR& header = headers_[index];
    header = WAVEHDR{};
    // waveOut only reads the buffer it is given to play.
    header.lpData = reinterpret_cast<LPSTR>(const_cast<std::int16_t*>(samples.data()));
    header.dwBufferLength = static_cast<DWORD>(samples.size_bytes());
    waveOutPrepareHeader(device_, &header, sizeof(WAVEHDR));
  }
  void write(std::size_t index) override { waveOutWrite(device_, &headers_[index], sizeof(WAVEHDR)); }
  bool done(std::size_t index) const override { return (headers_[index].dwFlags & WHDR_DONE) != 0; }
  void close() override {
    waveOutReset(device_);
    for (WAVEHDR& header : headers_) waveOutUnprepareHeader(device_, &header, sizeof(WAVEHDR));
    waveOutClose(device_);
    device_ = nullptr;
  }

 private:
  HANDLE done_;
  HWAVEOUT device_ = nullptr;
  std::array<WAVEHDR, WaveFeed::kBuffers> headers_{};
};

/// What the sound thread works on, kept alive by the thread as long as it
/// runs, so that a thread let go at the end still finds it.
struct WaveDevice {
  WaveDevice(std::function<Micros()> now) : clock(std::move(now)) {}
  ~WaveDevice() {
    for (HANDLE event : {work, done, ended})
      if (event) CloseHandle(event);
  }
  bool ready() const { return work && done && ended; }

  /// The sound thread: the device opened when a tone is wanted, fed until
  /// a second after the last tone, closed, and so on until the end.
  void run() {
    while (!quit) {
      WaitForSingleObject(work, INFINITE);
      if (quit) break;
      // Woken by a tone that has already ended (started while the device
      // was open): nothing to sound.
      if (idle_long_enough()) continue;
      if (!feed.may_open() || !feed.open(finding)) {
        has_device = false;
        continue;
      }
      has_device = true;
      feed.feed_all();
      while (!quit && !idle_long_enough()) {
        WaitForSingleObject(done, 100);
        feed.feed_done();
      }
      feed.close();
    }
    SetEvent(ended);
  }

  bool idle_long_enough() {
    std::lock_guard<std::mutex> guard(lock);
    const std::optional<Micros> quiet = stream.quiet_from();
    const Micros since = quiet ? std::max(*quiet, last_end) : last_end;
    return clock() >= since + kIdleTime;
  }

  /// The host's clock, as the host started it; the thread's own copy, so
  /// that a thread let go never calls into a host that has gone.
  const std::function<Micros()> clock;
  std::mutex lock;
  ToneStream stream{WaveFeed::kSampleRate, WaveFeed::kLeadSamples};  ///< under lock
  Micros last_end{0};                            ///< under lock: the end of the last tone started
  std::string finding;                           ///< under lock
  std::atomic<bool> quit{false};
  std::atomic<bool> has_device{true};
  HANDLE work = CreateEventW(nullptr, FALSE, FALSE, nullptr);   ///< a tone wants the device, or the end
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);   ///< the device finished a buffer
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);   ///< the thread has closed what it opened
  // The sound thread's own (after the events, which the device signals).
  WinmmWaveOut out{done};
  WaveFeed feed{out, stream, lock};
};

class WaveTonePlayer final : public TonePlayer {
 public:
  WaveTonePlayer(std::function<Micros()> clock, std::function<void(std::string_view)> note)
      : device_(std::make_shared<WaveDevice>(std::move(clock))), note_(std::move(note)) {}
  ~WaveTonePlayer() override {
    device_->quit = true;
    if (!thread_.joinable()) return;
    SetEvent(device_->work);
    if (WaitForSingleObject(device_->ended, kLetGoMilliseconds) == WAIT_OBJECT_0) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }

  void start(int frequency_hz, Micros length, Micros now) override {
    {
      std::lock_guard<std::mutex> guard(device_->lock);
      device_->last_end = now + length;
    }
    const bool wants_device = device_->feed.place(frequency_hz, length, now);
    pass_on_findings();
    if (!wants_device || no_thread_ || !device_->ready()) return;
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([device = device_] { device->run(); });
      } catch (const std::system_error& refusal) {
        no_thread_ = true;
        device_->has_device = false;
        if (note_) note_(std::string("no sound: the sound thread cannot start (") + refusal.what() + ")");
        return;
      }
    }
    SetEvent(device_->work);
  }

  void stop() override {
    std::lock_guard<std::mutex> guard(device_->lock);
    device_->stream.stop();
  }

  std::optional<Micros> idle(Micros) override {
    pass_on_findings();
    return std::nullopt;
  }

  bool has_device() const override { return device_->has_device; }

 private:
  void pass_on_findings() {
    std::string finding;
    {
      std::lock_guard<std::mutex> guard(device_->lock);
      finding.swap(device_->finding);
    }
    if (!finding.empty() && note_) note_(finding);
  }

  std::shared_ptr<WaveDevice> device_;
  std::function<void(std::string_view)> note_;
  bool no_thread_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<TonePlayer> make_wave_tone_player(std::function<Micros()> clock,
                                                  std::function<void(std::string_view)> note) {
  return std::make_unique<WaveTonePlayer>(std::move(clock), std::move(note));
}

}  // namespace kpg
