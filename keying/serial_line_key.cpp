/*
 * Keys a transmitter by asserting one modem-control line of a serial port, keeping the state last
 * set in memory because nothing is read back. keyOn and keyOff both go through setLine, which
 * records On or Off only after the port accepts the change and records Unknown after a refusal.
 * Error texts name the device or the line, and they use the system's error text when the port is a
 * PosixSerialPort with an error recorded.
 */
#include "keying/serial_line_key.h"

#include <cstring>

#include "platform/serial/posix_serial_port.h"

namespace kal {

namespace {

// Any other kind of port, or an error code of 0, gives `fallback`.
std::string reasonOf(const SerialPort& port, const char* fallback) {
  if (const auto* posix = dynamic_cast<const PosixSerialPort*>(&port); posix && posix->lastError() != 0)
    return std::strerror(posix->lastError());
  return fallback;
}

}  // namespace

SerialLineKey::SerialLineKey(std::unique_ptr<SerialPort> port, SerialLine line, std::string device)
    : port_(std::move(port)), line_(line), device_(std::move(device)) {}

SerialLineKey::~SerialLineKey() { close(); }

std::string SerialLineKey::name() const { return (line_ == SerialLine::Rts ? "RTS of " : "DTR of ") + device_; }

bool SerialLineKey::open(std::string* error) {
  if (!port_->open(device_)) {
    if (error) *error = device_ + ": cannot open the serial port: " + reasonOf(*port_, "refused");
    return false;
  }
  // Both lines drop, as the push-to-talk switch does: a line another program
  // left asserted would otherwise keep the transmitter keyed.
  port_->setDtr(false);
  port_->setRts(false);
  state_ = KeyState::Off;
  return true;
}

void SerialLineKey::close() {
  if (!port_->isOpen()) return;
  // Unknown also leads to a drop, because the line may still be asserted. Any failure here is
  // discarded.
  if (state_ != KeyState::Off) setLine(false, nullptr);
  port_->close();
  // While the port is closed, state() reports Unknown whatever this holds.
  state_ = KeyState::Unknown;
}

bool SerialLineKey::isOpen() const { return port_->isOpen(); }

bool SerialLineKey::setLine(bool asserted, std::string* error) {
  if (!port_->isOpen()) {
    if (error)
      *error = name() + ": the line cannot be " + (asserted ? "asserted" : "dropped") + ": the port is not open";
    return false;
  }
  const bool ok = line_ == SerialLine::Rts ? port_->setRts(asserted) : port_->setDtr(asserted);
  if (!ok) {
    if (error)
      *error = name() + ": the line cannot be " + (asserted ? "asserted: " : "dropped: ") + reasonOf(*port_, "refused");
    // A refused change leaves the line as it was, which may not be what we think.
    state_ = KeyState::Unknown;
    return false;
  }
  state_ = asserted ? KeyState::On : KeyState::Off;
  return true;
}

bool SerialLineKey::keyOn(std::string* error) { return setLine(true, error); }

bool SerialLineKey::keyOff(std::string* error) { return setLine(false, error); }

KeyState SerialLineKey::state() { return port_->isOpen() ? state_ : KeyState::Unknown; }

}  // namespace kal
