#pragma once

#include "platform/serial/serial_port.h"

namespace kal {

// Serial port on a POSIX terminal device. Opening never blocks on carrier
// detect and never makes the device the controlling terminal. Exclusive use is
// claimed twice: the terminal's exclusive mode (so that other programs' opens
// fail with EBUSY) and an advisory flock (which programs that lock their port
// also honour, and which holds for root too). The control lines are changed with
// the modem-control ioctls; the termios settings stay as the device had them.
class PosixSerialPort final : public SerialPort {
 public:
  PosixSerialPort() = default;
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  bool open(const std::string& device) override;
  void close() override;
  bool isOpen() const override { return fd_ >= 0; }
  bool setDtr(bool asserted) override;
  bool setRts(bool asserted) override;

  // errno of the last failed open or line change, 0 after success.
  int lastError() const { return lastError_; }
  int openError() const override { return lastError_; }

 private:
  bool setLine(int line, bool asserted);

  int fd_ = -1;
  int lastError_ = 0;
};

}  // namespace kal
