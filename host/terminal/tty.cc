#include "host/terminal/tty.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <stdexcept>

namespace kpg {
namespace {

// What the terminate handler needs; set while a host is alive.
int emergency_fd = -1;
termios emergency_modes{};
void (*emergency_leave)() = nullptr;
std::terminate_handler previous_terminate = nullptr;
// A fixed buffer, so that emergency_exit neither allocates nor locks.
char emergency_output[1024];
std::atomic<std::size_t> emergency_output_size{0};
int emergency_output_fd = -1;

void write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

[[noreturn]] void restore_and_terminate() {
  if (emergency_leave) emergency_leave();
  if (emergency_fd >= 0) tcsetattr(emergency_fd, TCSADRAIN, &emergency_modes);
  if (previous_terminate) previous_terminate();
  std::abort();
}

}  // namespace

Tty::Tty(int input, int output) : input_(input), output_(output) {
  if (!isatty(input) || !isatty(output)) throw std::runtime_error("standard input and output must be a terminal");
  if (tcgetattr(input, &found_) != 0) throw std::runtime_error("cannot read the terminal's modes");
  emergency_modes = found_;
  emergency_fd = input;
  emergency_output_fd = output;
  if (!previous_terminate) previous_terminate = std::set_terminate(restore_and_terminate);
}

Tty::~Tty() {
  restore();
  emergency_fd = -1;
  emergency_output_fd = -1;
  emergency_output_size = 0;
}

void Tty::enter_raw() {
  termios raw = found_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(input_, TCSADRAIN, &raw) != 0) throw std::runtime_error("cannot set the terminal's modes");
}

bool Tty::restore() {
  int result;
  do {
    result = tcsetattr(input_, TCSADRAIN, &found_);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

TerminalSize Tty::size() const {
  winsize size{};
  if (ioctl(output_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return {};
  return {size.ws_row, size.ws_col, size.ws_xpixel, size.ws_ypixel};
}

void Tty::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t written = ::write(output_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void set_emergency_leave(void (*leave_screen)()) { emergency_leave = leave_screen; }

void set_emergency_output(std::string_view bytes) {
  emergency_output_size = 0;
  const std::size_t size = std::min(bytes.size(), sizeof emergency_output);
  std::copy_n(bytes.data(), size, emergency_output);
  emergency_output_size = size;
}

void emergency_exit(int status) {
  if (emergency_output_fd >= 0) {
    // CAN first: a sequence (a picture, say) cut off half-way is abandoned
    // and the rest is read as what it is.
    write_all(emergency_output_fd, "\x18", 1);
    write_all(emergency_output_fd, emergency_output, emergency_output_size);
  }
  if (emergency_fd >= 0) tcsetattr(emergency_fd, TCSADRAIN, &emergency_modes);
  _exit(status);
}

}  // namespace kpg
