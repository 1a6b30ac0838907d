// A file descriptor with exactly one owner.
//
// The owner closes it when it goes, also on the way out of a throw; it can
// be moved and never copied, so no descriptor is closed twice or closed by
// one owner while another still uses its number.
#pragma once

#include <unistd.h>

#include <utility>

namespace kpg {

class UniqueFd {
 public:
  UniqueFd() = default;
  /// Takes over `fd`; -1 holds nothing.
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  /// The descriptor, still owned here; -1 when there is none.
  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  /// Hands the descriptor over without closing it; nothing is held after.
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }
  /// Closes what is held (a close that fails, even with EINTR, has freed
  /// the number on Linux, so it is not retried) and takes `fd`.
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace kpg
