// One way of keying a radio transmitter: the control line of a serial port,
// the radio's own command set through hamlib, or a rigctld daemon. Whatever
// the way, a program asks for three things: key on, key off, and the state.
#pragma once

#include <string>

namespace kal {

enum class KeyState { Off, On, Unknown };

class TransmitterKey {
 public:
  virtual ~TransmitterKey() = default;

  // Reaches the radio (opens the port, connects to the daemon) and leaves the
  // transmitter unkeyed. False with a one-line reason that names the radio and
  // the port.
  virtual bool open(std::string* error) = 0;
  // Unkeys the transmitter if this object keyed it, then lets the radio go.
  // Safe to call when not open.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;

  virtual bool keyOn(std::string* error) = 0;
  virtual bool keyOff(std::string* error) = 0;
  // The transmitter's state, read back from the radio where the way of keying
  // allows it, otherwise the state last set; Unknown when not open or when the
  // radio does not answer.
  virtual KeyState state() = 0;
  // Whether state() comes from the radio rather than from memory.
  virtual bool readsBack() const = 0;

  // What is keyed, for messages and the status line, e.g.
  // "RTS of /dev/ttyUSB0" or "Icom IC-7300 on /dev/ttyUSB0".
  virtual std::string name() const = 0;
};

}  // namespace kal
