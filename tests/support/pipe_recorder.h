// A named pipe drained into memory on a thread of its own, for a sound
// device that writes its samples into one. The pipe is held open for
// writing too, so a writer that closes and opens it again is no end of it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace kpg::testing {

class PipeRecorder {
 public:
  explicit PipeRecorder(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return;
    reader_ = std::thread([this] {
      char buffer[65536];
      while (!done_) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 50) != 1) continue;
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> guard(lock_);
        bytes_.insert(bytes_.end(), buffer, buffer + n);
      }
    });
  }
  ~PipeRecorder() {
    done_ = true;
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  PipeRecorder(const PipeRecorder&) = delete;
  PipeRecorder& operator=(const PipeRecorder&) = delete;

  bool ready() const { return fd_ >= 0; }
  /// How many bytes arrived so far.
  std::size_t size() {
    std::lock_guard<std::mutex> guard(lock_);
    return bytes_.size();
  }
  /// What arrived so far, as samples of one channel in the machine's byte
  /// order.
  template <class Sample>
  std::vector<Sample> samples() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Sample> out(bytes_.size() / sizeof(Sample));
    std::memcpy(out.data(), bytes_.data(), out.size() * sizeof(Sample));
    return out;
  }

 private:
  int fd_ = -1;
  std::atomic<bool> done_{false};
  std::mutex lock_;
  std::vector<char> bytes_;
  std::thread reader_;
};

}  // namespace kpg::testing
