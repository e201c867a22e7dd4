/*
 * Turns a failed port open into one line for the user. An empty device means the typed text named
 * no port; otherwise the errno picks a plain-words reason, and strerror covers codes not listed.
 */
#include "pttswitch/port_failure.h"

#include <cerrno>
#include <cstring>

namespace kal {

std::string portFailureText(const std::string& portText, const std::string& device, int error) {
  if (device.empty())
    return "\"" + portText + "\" names no port: type a device path such as /dev/ttyUSB0, or a number N for COM N";
  std::string reason;
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: reason = "no such device (is the interface plugged in?)"; break;
    case EBUSY: reason = "busy: another program holds the port"; break;
    case EACCES:
    case EPERM:
      reason = "permission denied: join the dialout group (sudo usermod -aG dialout $USER) and log in again";
      break;
    case ENOTTY:
    case EINVAL: reason = "not a serial line"; break;
    // Zero means no errno was known for the failed open.
    case 0: reason = "it cannot be opened"; break;
    default: reason = std::strerror(error); break;
  }
  return "Cannot open " + device + ": " + reason;
}

}  // namespace kal
