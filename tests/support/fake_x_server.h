// Stand-ins for displays that cannot be had, for the tests of whatever
// opens one: each listens as display :N or as a Wayland socket and treats
// its clients as a broken or stale server would.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kpg::testing {

/// A stand-in for an X server that a stale forwarding, a broken server or
/// a stranger leaves behind: it listens as display :N, on the abstract
/// socket libX11 tries first or on TCP port 6000 + N, and to each client
/// does what its kind says, holding the connection open until it goes.
class FakeXServer {
 public:
  enum class Kind {
    kSilent,         // accepts and never answers
    kLongSetup,      // says the setup succeeded, then sends nothing of it
    kGarbage,        // answers bytes that are no setup, and closes
  };
  FakeXServer(Kind kind, bool tcp) : kind_(kind) {
    for (int number = 990; number > 900 && listener_ < 0; --number) {
      const int fd = socket(tcp ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      bool bound = false;
      if (tcp) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      } else {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: no file anywhere
        bound = bind(fd, reinterpret_cast<const sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
      }
      if (bound && listen(fd, 8) == 0) {
        listener_ = fd;
        display_ = (tcp ? "127.0.0.1:" : ":") + std::to_string(number);
      } else {
        close(fd);
      }
    }
    if (listener_ >= 0 && pipe2(stop_, O_CLOEXEC) == 0) thread_ = std::thread([this] { serve(); });
  }
  ~FakeXServer() {
    if (thread_.joinable()) {
      [[maybe_unused]] ssize_t written = write(stop_[1], "x", 1);
      thread_.join();
    }
    for (int fd : clients_) close(fd);
    for (int fd : {listener_, stop_[0], stop_[1]})
      if (fd >= 0) close(fd);
  }
  FakeXServer(const FakeXServer&) = delete;
  FakeXServer& operator=(const FakeXServer&) = delete;

  bool started() const { return thread_.joinable(); }
  /// For DISPLAY.
  const std::string& display() const { return display_; }
  /// Clients accepted so far.
  int accepted() const { return accepted_; }

 private:
  void serve() {
    for (;;) {
      pollfd ready[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(ready, 2, -1) < 0 || ready[1].revents) return;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ++accepted_;
      if (kind_ == Kind::kLongSetup) {
        // Success, protocol 11.0, and 65,535 words of setup to follow.
        const unsigned char setup[8] = {1, 0, 11, 0, 0, 0, 0xff, 0xff};
        [[maybe_unused]] ssize_t written = write(client, setup, sizeof setup);
      } else if (kind_ == Kind::kGarbage) {
        const std::string garbage = "HTTP/1.0 400 Bad Request\r\n\r\n" + std::string(64, '\x5a');
        [[maybe_unused]] ssize_t written = write(client, garbage.data(), garbage.size());
        close(client);
        continue;
      }
      clients_.push_back(client);
    }
  }

  Kind kind_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::string display_;
  std::atomic<int> accepted_{0};
  std::vector<int> clients_;
  std::thread thread_;
};

struct HostileDisplay {
  const char* what;
  FakeXServer::Kind kind;
  bool tcp;
};
constexpr HostileDisplay kHostileDisplays[] = {
    {"a socket that accepts and never answers", FakeXServer::Kind::kSilent, false},
    {"a TCP display that claims a setup it never sends", FakeXServer::Kind::kLongSetup, true},
    {"a TCP display that answers garbage", FakeXServer::Kind::kGarbage, true},
};

/// A Wayland display that never answers: a socket at a path (for an
/// absolute WAYLAND_DISPLAY) whose connections wait in its backlog.
class SilentWaylandSocket {
 public:
  explicit SilentWaylandSocket(const std::filesystem::path& path) : path_(path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, name.data(), name.size());
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                     listen(fd_, 8) != 0)) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~SilentWaylandSocket() {
    if (fd_ >= 0) {
      close(fd_);
      std::filesystem::remove(path_);
    }
  }
  SilentWaylandSocket(const SilentWaylandSocket&) = delete;
  SilentWaylandSocket& operator=(const SilentWaylandSocket&) = delete;

  bool started() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace kpg::testing
