#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kal {

// The device a port text names on Linux: a text starting with "/" is a device
// path used exactly as typed (for example /dev/ttyUSB0); a plain decimal number
// N without sign, spaces or leading zeros names COM N, the N-th on-board serial
// port /dev/ttyS(N-1). Any other text, the empty one included, names nothing.
std::optional<std::string> serialDevicePath(std::string_view portText);

}  // namespace kal
