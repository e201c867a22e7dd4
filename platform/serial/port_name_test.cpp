/*
 * Runs a table of port texts through serialDevicePath. It checks COM numbers, paths kept verbatim
 * (a trailing space included), and texts that name nothing, such as signs, spaces, leading zeros
 * and overflow.
 */
#include "platform/serial/port_name.h"

#include <gtest/gtest.h>

namespace kal {
namespace {

TEST(SerialDevicePath, MapsPortTexts) {
  struct Case {
    const char* text;
    std::optional<std::string> device;
  };
  const Case cases[] = {
      {"1", "/dev/ttyS0"},
      {"3", "/dev/ttyS2"},
      {"10", "/dev/ttyS9"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/serial/by-id/usb-radio if00 ", "/dev/serial/by-id/usb-radio if00 "},  // as typed
      {"/", "/"},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"03", std::nullopt},
      {" 3", std::nullopt},
      {"3 ", std::nullopt},
      {"+3", std::nullopt},
      {"-1", std::nullopt},
      {"3a", std::nullopt},
      {"COM3", std::nullopt},
      {"ttyUSB0", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  // The quotes make leading or trailing spaces in the failing text visible.
  for (const Case& c : cases) EXPECT_EQ(serialDevicePath(c.text), c.device) << '"' << c.text << '"';
}

}  // namespace
}  // namespace kal
