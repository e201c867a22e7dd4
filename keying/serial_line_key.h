// Keying through one modem-control line of a serial port: the radio interface
// keys the transmitter while RTS (or DTR) is asserted.
#pragma once

#include <memory>
#include <string>

#include "keying/transmitter_key.h"
#include "platform/serial/serial_port.h"

namespace kal {

enum class SerialLine { Rts, Dtr };

class SerialLineKey final : public TransmitterKey {
 public:
  // `device` is a device path, e.g. /dev/ttyUSB0. The port is used as the
  // push-to-talk switch uses it: exclusive, speed and framing untouched.
  SerialLineKey(std::unique_ptr<SerialPort> port, SerialLine line, std::string device);
  ~SerialLineKey() override;

  bool open(std::string* error) override;
  void close() override;
  bool isOpen() const override;
  bool keyOn(std::string* error) override;
  bool keyOff(std::string* error) override;
  KeyState state() override;
  bool readsBack() const override { return false; }
  std::string name() const override;

 private:
  bool setLine(bool asserted, std::string* error);

  std::unique_ptr<SerialPort> port_;
  SerialLine line_;
  std::string device_;
  KeyState state_ = KeyState::Unknown;
};

}  // namespace kal
