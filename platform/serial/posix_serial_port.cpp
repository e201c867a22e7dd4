#include "platform/serial/posix_serial_port.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kal {

PosixSerialPort::~PosixSerialPort() { close(); }

bool PosixSerialPort::open(const std::string& device) {
  close();
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lastError_ = errno;
    return false;
  }
  auto fail = [&](int error) {
    ::close(fd);
    lastError_ = error;
    return false;
  };
  // Only terminal devices have control lines; anything else is refused
  // before its state is changed in any way.
  termios attributes{};
  if (::tcgetattr(fd, &attributes) != 0) return fail(errno);
  // Another program that set exclusive mode keeps the port even against root,
  // whom the kernel lets through.
  int exclusive = 0;
  if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) return fail(EBUSY);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);
  if (::ioctl(fd, TIOCEXCL) != 0) return fail(errno);
  fd_ = fd;
  lastError_ = 0;
  return true;
}

void PosixSerialPort::close() {
  if (fd_ < 0) return;
  // The exclusive mode belongs to the terminal, not to this descriptor, so it
  // is given back before closing. Either call may fail on a device that has
  // gone away; the descriptor is released all the same.
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

bool PosixSerialPort::setDtr(bool asserted) { return setLine(TIOCM_DTR, asserted); }

bool PosixSerialPort::setRts(bool asserted) { return setLine(TIOCM_RTS, asserted); }

bool PosixSerialPort::setLine(int line, bool asserted) {
  if (fd_ < 0) {
    lastError_ = EBADF;
    return false;
  }
  if (::ioctl(fd_, asserted ? TIOCMBIS : TIOCMBIC, &line) != 0) {
    lastError_ = errno;
    return false;
  }
  lastError_ = 0;
  return true;
}

}  // namespace kal
