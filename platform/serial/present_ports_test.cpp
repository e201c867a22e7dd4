/*
 * Builds a dev folder of plain files under the temp directory, named with the process id so
 * concurrent runs don't collide. It checks the ordering and filtering of presentSerialPorts with a
 * check that accepts only ttyS1 and ttyS12.
 */
#include "platform/serial/present_ports.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kal {
namespace {

namespace fs = std::filesystem;

TEST(PresentPorts, StableNamesFirstThenEachKindByNumber) {
  const fs::path dev = fs::temp_directory_path() / ("kal_dev_" + std::to_string(::getpid()));
  fs::create_directories(dev / "serial" / "by-id");
  // tty0, ttyUSBx and null carry no accepted prefix with a number, and the check rejects ttyS0, so
  // none of them appear.
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyS1", "ttyS12", "tty0", "ttyUSBx", "null"})
    std::ofstream(dev / name).put('\n');
  // The by-id entry is listed under its own path, and ttyUSB2 still appears again under its own
  // name.
  fs::create_symlink("../../ttyUSB2", dev / "serial" / "by-id" / "usb-FTDI_FT232R-if00-port0");
  const auto ports = presentSerialPorts(dev.string(), [&](const std::string& path) {
    return path == (dev / "ttyS1").string() || path == (dev / "ttyS12").string();
  });
  const std::vector<std::string> expected{
      (dev / "serial" / "by-id" / "usb-FTDI_FT232R-if00-port0").string(),
      (dev / "ttyUSB2").string(),
      (dev / "ttyUSB10").string(),
      (dev / "ttyACM0").string(),
      (dev / "ttyS1").string(),
      (dev / "ttyS12").string(),
  };
  EXPECT_EQ(ports, expected);
  // A dev folder that doesn't exist yields an empty list rather than an error.
  EXPECT_TRUE(presentSerialPorts((dev / "none").string()).empty());
  fs::remove_all(dev);
}

}  // namespace
}  // namespace kal
