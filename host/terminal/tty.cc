#include "host/terminal/tty.h"

#include <sys/ioctl.h>
#include <unistd.h>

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
  if (!previous_terminate) previous_terminate = std::set_terminate(restore_and_terminate);
}

Tty::~Tty() {
  restore();
  emergency_fd = -1;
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
  tcsetattr(input_, TCSADRAIN, &raw);
}

void Tty::restore() { tcsetattr(input_, TCSADRAIN, &found_); }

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

}  // namespace kpg
