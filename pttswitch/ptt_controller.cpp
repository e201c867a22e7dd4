/*
 * Keeps the push-to-talk state over a SerialPort. setComport closes the held port, resolves the
 * text to a device and opens it; transmit and receive set DTR, then RTS.
 */
#include "pttswitch/ptt_controller.h"

#include "platform/serial/port_name.h"
#include "pttswitch/port_failure.h"

namespace kal {

bool PttController::setComport(const std::string& portText) {
  portText_ = portText;
  port_.close();
  const auto device = serialDevicePath(portText_);
  if (!device || !port_.open(*device)) {
    failureDetail_ = portFailureText(portText_, device.value_or(""), device ? port_.openError() : 0);
    return false;
  }
  failureDetail_.clear();
  // A newly opened device may have been left keyed, so both lines are dropped first.
  receive();
  linesEnabled_ = true;
  return true;
}

void PttController::transmit() {
  port_.setDtr(true);
  port_.setRts(true);
}

void PttController::receive() {
  port_.setDtr(false);
  port_.setRts(false);
}

void PttController::closePort() { port_.close(); }

}  // namespace kal
