/*
 * Turns a port text into a Linux device path: absolute paths pass through as typed, and a COM
 * number N maps to /dev/ttyS(N-1).
 */
#include "platform/serial/port_name.h"

#include <algorithm>
#include <charconv>

namespace kal {

std::optional<std::string> serialDevicePath(std::string_view portText) {
  if (portText.empty()) return std::nullopt;
  if (portText.front() == '/') return std::string(portText);
  const bool digitsOnly = std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Refusing a leading zero also refuses "0", so number - 1 below never wraps.
  if (!digitsOnly || portText.front() == '0') return std::nullopt;
  unsigned number = 0;
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), number);
  if (error != std::errc() || end != portText.data() + portText.size())
    return std::nullopt;  // too large for any device
  return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace kal
