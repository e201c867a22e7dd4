// Keying by a serial port's control line, end to end through the real port
// code; the modem-control requests go to the preloaded fake, which records
// every change, since pseudo-terminals refuse them.
#include "keying/serial_line_key.h"

#include <gtest/gtest.h>

#include "keying/key_method.h"
#include "platform/serial/fake_pty_modem.h"
#include "platform/serial/pseudo_terminal.h"

namespace kal {
namespace {

TEST(SerialLineKey, KeysOneLineAndReleasesItOnClose) {
  testing::PseudoTerminal pty;
  if (!pty.valid()) GTEST_SKIP() << "no pseudo-terminals on this machine";
  struct Case {
    const char* kind;
    const char* history;  // open, key on, key off, key on, close
  };
  const Case cases[] = {
      {"rts", "DTR- RTS- RTS+ RTS- RTS+ RTS- "},
      {"dtr", "DTR- RTS- DTR+ DTR- DTR+ DTR- "},
  };
  for (const Case& c : cases) {
    kal_fake_modem_reset();
    auto key = makeTransmitterKey(*parseKeyMethod(std::string(c.kind) + ":" + pty.path(), nullptr));
    EXPECT_EQ(key->state(), KeyState::Unknown);
    std::string error;
    ASSERT_TRUE(key->open(&error)) << error;
    EXPECT_EQ(key->state(), KeyState::Off);
    ASSERT_TRUE(key->keyOn(&error)) << error;
    EXPECT_EQ(key->state(), KeyState::On);
    ASSERT_TRUE(key->keyOff(&error)) << error;
    EXPECT_EQ(key->state(), KeyState::Off);
    ASSERT_TRUE(key->keyOn(&error)) << error;
    key->close();
    EXPECT_STREQ(kal_fake_modem_history(), c.history) << c.kind;
    EXPECT_EQ(kal_fake_modem_lines(), 0);
    EXPECT_FALSE(key->readsBack());
  }
}

TEST(SerialLineKey, ErrorsNameThePort) {
  auto missing = makeTransmitterKey(*parseKeyMethod("rts:/dev/kal-no-such-port", nullptr));
  std::string error;
  EXPECT_FALSE(missing->open(&error));
  EXPECT_EQ(error, "/dev/kal-no-such-port: cannot open the serial port: No such file or directory");
  EXPECT_FALSE(missing->keyOn(&error));
  EXPECT_EQ(error, "RTS of /dev/kal-no-such-port: the line cannot be asserted: the port is not open");

  // An adapter pulled out while keyed: the change fails and the state is no longer known.
  testing::PseudoTerminal pty;
  if (!pty.valid()) GTEST_SKIP() << "no pseudo-terminals on this machine";
  auto key = makeTransmitterKey(*parseKeyMethod("dtr:" + pty.path(), nullptr));
  ASSERT_TRUE(key->open(&error)) << error;
  ASSERT_TRUE(key->keyOn(&error)) << error;
  pty.hangUp();
  EXPECT_FALSE(key->keyOff(&error));
  EXPECT_EQ(error.rfind("DTR of " + pty.path() + ": the line cannot be dropped: ", 0), 0u) << error;
  EXPECT_EQ(key->state(), KeyState::Unknown);
}

}  // namespace
}  // namespace kal
