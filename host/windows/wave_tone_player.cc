#include "host/windows/wave_tone_player.h"

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/audio/tone_stream.h"

namespace kpg {
namespace {

constexpr int kSampleRate = 48'000;
/// Four buffers of about 10.7 ms: the device is never more than some 43 ms
/// ahead of the stream, as the Linux hosts' sound device is.
constexpr int kBufferSamples = 512;
constexpr int kBuffers = 4;
constexpr std::int64_t kLeadSamples = kBuffers * kBufferSamples;
/// Silence after which the device is let go.
constexpr Micros kIdleTime{1'000'000};

/// How long the end waits for the sound thread to close the device; one
/// caught in a driver that does not return is let go.
constexpr DWORD kLetGoMilliseconds = 250;

/// What the sound thread works on, kept alive by the thread as long as it
/// runs, so that a thread let go at the end still finds it.
struct WaveDevice {
  WaveDevice(std::function<Micros()> now) : clock(std::move(now)) {
    work = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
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
      if (idle_long_enough() || !open()) continue;
      for (std::size_t k = 0; k < buffers.size(); ++k) feed(k);
      while (!quit && !idle_long_enough()) {
        WaitForSingleObject(done, 100);
        for (std::size_t k = 0; k < buffers.size(); ++k)
          if (headers[k].dwFlags & WHDR_DONE) feed(k);
      }
      close();
    }
    SetEvent(ended);
  }

  bool open() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kSampleRate * 2;
    const MMRESULT result =
        waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT);
    std::lock_guard<std::mutex> guard(lock);
    if (result != MMSYSERR_NOERROR) {
      device = nullptr;
      has_device = false;
      // Told once until a device opens again: a machine without sound
      // tries at every tone.
      if (!told_no_device) finding = "no sound device: waveOutOpen gave " + std::to_string(result);
      told_no_device = true;
      return false;
    }
    has_device = true;
    told_no_device = false;
    for (std::size_t k = 0; k < buffers.size(); ++k) {
      headers[k] = WAVEHDR{};
      headers[k].lpData = reinterpret_cast<LPSTR>(buffers[k].data());
      headers[k].dwBufferLength = static_cast<DWORD>(buffers[k].size() * sizeof(std::int16_t));
      waveOutPrepareHeader(device, &headers[k], sizeof(WAVEHDR));
    }
    return true;
  }

  void feed(std::size_t k) {
    std::array<float, kBufferSamples> samples{};
    {
      std::lock_guard<std::mutex> guard(lock);
      stream.fill(samples);
    }
    for (std::size_t i = 0; i < samples.size(); ++i)
      buffers[k][i] = static_cast<std::int16_t>(std::lround(samples[i] * 32767.0f));
    waveOutWrite(device, &headers[k], sizeof(WAVEHDR));
  }

  bool idle_long_enough() {
    std::lock_guard<std::mutex> guard(lock);
    const std::optional<Micros> quiet = stream.quiet_from();
    const Micros since = quiet ? std::max(*quiet, last_end) : last_end;
    return clock() >= since + kIdleTime;
  }

  void close() {
    waveOutReset(device);
    for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR));
    waveOutClose(device);
    device = nullptr;
  }

  /// The host's clock, as the host started it; the thread's own copy, so
  /// that a thread let go never calls into a host that has gone.
  const std::function<Micros()> clock;
  std::mutex lock;
  ToneStream stream{kSampleRate, kLeadSamples};  ///< under lock
  Micros last_end{0};                            ///< under lock: the end of the last tone started
  std::string finding;                           ///< under lock
  bool told_no_device = false;                   ///< under lock
  std::atomic<bool> quit{false};
  std::atomic<bool> has_device{true};
  HANDLE work = nullptr;   ///< a tone wants the device, or the end
  HANDLE done = nullptr;   ///< the device finished a buffer
  HANDLE ended = nullptr;  ///< the thread has closed what it opened
  // The sound thread's own.
  HWAVEOUT device = nullptr;
  std::array<std::array<std::int16_t, kBufferSamples>, kBuffers> buffers{};
  std::array<WAVEHDR, kBuffers> headers{};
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
      device_->stream.start(frequency_hz, length, now);
      device_->last_end = now + length;
    }
    pass_on_findings();
    if (frequency_hz <= 0 || length <= Micros(0) || no_thread_ || !device_->ready()) return;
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
