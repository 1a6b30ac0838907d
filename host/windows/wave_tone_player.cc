#include "host/windows/wave_tone_player.h"

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cmath>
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

class WaveTonePlayer final : public TonePlayer {
 public:
  WaveTonePlayer(std::function<Micros()> clock, std::function<void(std::string_view)> note)
      : clock_(std::move(clock)), note_(std::move(note)) {
    work_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
  ~WaveTonePlayer() override {
    quit_ = true;
    if (work_) SetEvent(work_);
    if (thread_.joinable()) thread_.join();
    if (work_) CloseHandle(work_);
    if (done_) CloseHandle(done_);
  }

  void start(int frequency_hz, Micros length, Micros now) override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stream_.start(frequency_hz, length, now);
      last_start_ = now + length;
    }
    pass_on_findings();
    if (frequency_hz <= 0 || length <= Micros(0) || no_thread_ || !work_ || !done_) return;
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { run(); });
      } catch (const std::system_error& refusal) {
        no_thread_ = true;
        has_device_ = false;
        if (note_) note_(std::string("no sound: the sound thread cannot start (") + refusal.what() + ")");
        return;
      }
    }
    SetEvent(work_);
  }

  void stop() override {
    std::lock_guard<std::mutex> guard(lock_);
    stream_.stop();
  }

  std::optional<Micros> idle(Micros) override {
    pass_on_findings();
    return std::nullopt;
  }

  bool has_device() const override { return has_device_; }

 private:
  void pass_on_findings() {
    std::string finding;
    {
      std::lock_guard<std::mutex> guard(lock_);
      finding.swap(finding_);
    }
    if (!finding.empty() && note_) note_(finding);
  }

  /// The sound thread: the device opened when a tone is wanted, fed until
  /// a second after the last tone, closed, and so on until the end.
  void run() {
    while (!quit_) {
      WaitForSingleObject(work_, INFINITE);
      if (quit_) break;
      // Woken by a tone that has already ended (started while the device
      // was open): nothing to sound.
      if (idle_long_enough() || !open()) continue;
      for (std::size_t k = 0; k < buffers_.size(); ++k) feed(k);
      while (!quit_ && !idle_long_enough()) {
        WaitForSingleObject(done_, 100);
        for (std::size_t k = 0; k < buffers_.size(); ++k)
          if (headers_[k].dwFlags & WHDR_DONE) feed(k);
      }
      close();
    }
  }

  bool open() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kSampleRate * 2;
    const MMRESULT result = waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done_), 0,
                                        CALLBACK_EVENT);
    if (result != MMSYSERR_NOERROR) {
      device_ = nullptr;
      has_device_ = false;
      // Told once until a device opens again: a machine without sound
      // tries at every tone.
      std::lock_guard<std::mutex> guard(lock_);
      if (!told_no_device_) finding_ = "no sound device: waveOutOpen gave " + std::to_string(result);
      told_no_device_ = true;
      return false;
    }
    has_device_ = true;
    {
      std::lock_guard<std::mutex> guard(lock_);
      told_no_device_ = false;
    }
    for (std::size_t k = 0; k < buffers_.size(); ++k) {
      headers_[k] = WAVEHDR{};
      headers_[k].lpData = reinterpret_cast<LPSTR>(buffers_[k].data());
      headers_[k].dwBufferLength = static_cast<DWORD>(buffers_[k].size() * sizeof(std::int16_t));
      waveOutPrepareHeader(device_, &headers_[k], sizeof(WAVEHDR));
    }
    return true;
  }

  void feed(std::size_t k) {
    std::array<float, kBufferSamples> samples{};
    {
      std::lock_guard<std::mutex> guard(lock_);
      stream_.fill(samples);
    }
    for (std::size_t i = 0; i < samples.size(); ++i)
      buffers_[k][i] = static_cast<std::int16_t>(std::lround(samples[i] * 32767.0f));
    waveOutWrite(device_, &headers_[k], sizeof(WAVEHDR));
  }

  bool idle_long_enough() {
    std::lock_guard<std::mutex> guard(lock_);
    const Micros now = clock_();
    const std::optional<Micros> quiet = stream_.quiet_from();
    const Micros since = quiet ? std::max(*quiet, last_start_) : last_start_;
    return now >= since + kIdleTime;
  }

  void close() {
    waveOutReset(device_);
    for (WAVEHDR& header : headers_) waveOutUnprepareHeader(device_, &header, sizeof(WAVEHDR));
    waveOutClose(device_);
    device_ = nullptr;
  }

  std::function<Micros()> clock_;
  std::function<void(std::string_view)> note_;
  std::mutex lock_;
  ToneStream stream_{kSampleRate, kLeadSamples};  ///< under lock_
  Micros last_start_{0};                          ///< under lock_: the end of the last tone started
  std::string finding_;                           ///< under lock_
  bool told_no_device_ = false;                   ///< under lock_
  std::atomic<bool> quit_{false};
  std::atomic<bool> has_device_{true};
  bool no_thread_ = false;
  HANDLE work_ = nullptr;
  HANDLE done_ = nullptr;
  std::thread thread_;
  // The sound thread's own.
  HWAVEOUT device_ = nullptr;
  std::array<std::array<std::int16_t, kBufferSamples>, kBuffers> buffers_{};
  std::array<WAVEHDR, kBuffers> headers_{};
};

}  // namespace

std::unique_ptr<TonePlayer> make_wave_tone_player(std::function<Micros()> clock,
                                                  std::function<void(std::string_view)> note) {
  return std::make_unique<WaveTonePlayer>(std::move(clock), std::move(note));
}

}  // namespace kpg
