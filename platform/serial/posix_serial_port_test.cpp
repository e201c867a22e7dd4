/*
 * Exercises PosixSerialPort against a fresh pseudo-terminal in each test, and skips the test when
 * none can be made. It checks that opening leaves termios unchanged, that missing paths and
 * non-terminals are refused with their errno, that a second opener gets EBUSY, and that a hung-up
 * device fails line changes without closing the port.
 */
#include "platform/serial/posix_serial_port.h"
#include "platform/serial/pseudo_terminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kal {
namespace {

class PosixSerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.valid()) GTEST_SKIP() << "no pseudo-terminals on this machine";
  }
  testing::PseudoTerminal pty;
};

TEST_F(PosixSerialPortTest, OpensTerminalWithoutTouchingItsSettings) {
  // A separate descriptor reads the settings before and after, independent of the port under test.
  const int probe = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(probe, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(probe, &before), 0);

  PosixSerialPort port;
  ASSERT_TRUE(port.open(pty.path())) << std::strerror(port.lastError());
  EXPECT_TRUE(port.isOpen());
  // Pseudo-terminals have no modem lines: the changes fail and the port stays open.
  EXPECT_FALSE(port.setDtr(true));
  EXPECT_FALSE(port.setRts(false));
  EXPECT_TRUE(port.isOpen());
  port.close();
  EXPECT_FALSE(port.isOpen());

  termios after{};
  ASSERT_EQ(::tcgetattr(probe, &after), 0);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  ::close(probe);
}

TEST_F(PosixSerialPortTest, RefusesWhatIsNoSerialLine) {
  PosixSerialPort port;
  // A missing path fails in ::open itself, while /dev/null opens but fails tcgetattr, giving
  // ENOTTY.
  EXPECT_FALSE(port.open("/dev/kalkey-no-such-device"));
  EXPECT_EQ(port.lastError(), ENOENT);
  EXPECT_FALSE(port.open("/dev/null"));
  EXPECT_EQ(port.lastError(), ENOTTY);
  EXPECT_FALSE(port.isOpen());
  EXPECT_FALSE(port.setDtr(true));
  EXPECT_FALSE(port.setRts(true));
}

TEST_F(PosixSerialPortTest, HoldsThePortExclusively) {
  PosixSerialPort first;
  PosixSerialPort second;
  ASSERT_TRUE(first.open(pty.path()));
  // Whether the terminal's exclusive mode or the flock stops it, second reports EBUSY.
  EXPECT_FALSE(second.open(pty.path()));
  EXPECT_EQ(second.lastError(), EBUSY);

  // Opening again through the same object releases the port first.
  EXPECT_TRUE(first.open(pty.path()));
  first.close();
  ASSERT_TRUE(second.open(pty.path())) << std::strerror(second.lastError());
  second.close();

  // A program that claimed exclusive mode keeps the port, even against root.
  const int other = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
  // Either ::open fails with EBUSY, or, for root, the TIOCGEXCL check finds the mode set and
  // open() gives EBUSY.
  EXPECT_FALSE(first.open(pty.path()));
  EXPECT_EQ(first.lastError(), EBUSY);
  ::ioctl(other, TIOCNXCL);
  ::close(other);
}

TEST_F(PosixSerialPortTest, SurvivesADeviceThatGoesAway) {
  const std::string path = pty.path();
  PosixSerialPort port;
  ASSERT_TRUE(port.open(path));
  // Closing the controlling end hangs up the port's descriptor. The failed line changes must leave
  // it open, and the vanished path must not reopen.
  pty.hangUp();
  EXPECT_FALSE(port.setDtr(true));
  EXPECT_FALSE(port.setRts(true));
  EXPECT_TRUE(port.isOpen());
  port.close();
  EXPECT_FALSE(port.isOpen());
  EXPECT_FALSE(port.open(path));
}

}  // namespace
}  // namespace kal
