#pragma once

#include "platform/serial/serial_port.h"

#include <string>

namespace kal {

// The push-to-talk switch without its window: which port the text names, the
// order in which the control lines change, and whether "TX" and "RX" are
// enabled. The radio keys while RTS or DTR is asserted.
class PttController {
 public:
  static constexpr const char* kStartPortText = "1";

  explicit PttController(SerialPort& port) : port_(port) {}

  // Closes the open port, then opens the one the text names and drops both
  // lines. Returns false when that port cannot be opened: the earlier port
  // stays closed and "TX"/"RX" keep their enabled state.
  bool setComport(const std::string& portText);
  // Asserts DTR, then RTS. Failed line changes are not reported.
  void transmit();
  // Drops DTR, then RTS. Failed line changes are not reported.
  void receive();
  // Releases the port when the program ends.
  void closePort();

  bool linesEnabled() const { return linesEnabled_; }
  // The device and the system's reason of the last failed setComport.
  const std::string& failureDetail() const { return failureDetail_; }
  const std::string& portText() const { return portText_; }

 private:
  SerialPort& port_;
  std::string portText_ = kStartPortText;
  bool linesEnabled_ = false;
  std::string failureDetail_;
};

}  // namespace kal
