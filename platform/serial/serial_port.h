#pragma once

#include <string>

namespace kal {

// A serial port as the push-to-talk switch needs it: opened for exclusive use,
// two modem-control output lines, nothing else. The line speed, parity and
// framing are never touched.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Opens the device for exclusive use; closes any port open before.
  // Returns false when the device is missing, is not a serial line or is
  // held by another program.
  virtual bool open(const std::string& device) = 0;
  // Releases the port; does nothing when none is open.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;

  // Assert (true) or drop (false) a control line. Return false when no port
  // is open or the device refuses the change; the line is then left as it was.
  virtual bool setDtr(bool asserted) = 0;
  virtual bool setRts(bool asserted) = 0;

  // The system's error number of the last failed open (0 when unknown).
  virtual int openError() const { return 0; }
};

}  // namespace kal
