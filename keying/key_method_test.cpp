// The one-word ways of keying: what each form means, and a clear reason for
// every malformed one.
#include "keying/key_method.h"

#include <gtest/gtest.h>

namespace kal {
namespace {

TEST(KeyMethod, WellFormedMethodsAndTheirMeaning) {
  using K = KeyMethod::Kind;
  struct Case {
    const char* text;
    KeyMethod method;
  };
  // Each expected method lists kind, port, model and speed in the order of KeyMethod's fields.
  const Case cases[] = {
      {"rts:/dev/ttyUSB0", {K::Rts, "/dev/ttyUSB0", 0, 0}},
      {"dtr:/dev/ttyACM1", {K::Dtr, "/dev/ttyACM1", 0, 0}},
      {"rts:1", {K::Rts, "/dev/ttyS0", 0, 0}},  // COM 1
      {"cat:3073:/dev/ttyUSB0", {K::Cat, "/dev/ttyUSB0", 3073, 0}},
      {"cat:3073:/dev/ttyUSB0:19200", {K::Cat, "/dev/ttyUSB0", 3073, 19200}},
      // A by-path name holds colons; only an all-digit last part is a speed.
      {"cat:1035:/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0",
       {K::Cat, "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", 1035, 0}},
      {"rigctld:localhost:4532", {K::Rigctld, "localhost:4532", 0, 0}},
      {"rigctld:192.168.1.20:4533", {K::Rigctld, "192.168.1.20:4533", 0, 0}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto method = parseKeyMethod(c.text, &error);
    ASSERT_TRUE(method) << c.text << ": " << error;
    EXPECT_EQ(*method, c.method) << c.text;
    // Round trip: the method's text must parse back to an equal method. For "rts:1" this parses
    // the normalised path /dev/ttyS0.
    EXPECT_EQ(parseKeyMethod(method->text(), nullptr), method) << c.text;
  }
}

TEST(KeyMethod, MalformedMethodsAreRefusedWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Each reason is only a fragment that the error must contain. "cat:-1:..." fails on the sign
  // check in number, "rigctld:localhost:45x" fails because from_chars stops before the x, and
  // "rigctld:localhost:65536" is just past the port range.
  const Case cases[] = {
      {"", "give rts:PORT"},
      {"/dev/ttyUSB0", "give rts:PORT"},
      {"ptt:/dev/ttyUSB0", "unknown way of keying \"ptt\""},
      {"rts:", "device path"},
      {"rts:ttyUSB0", "device path"},
      {"dtr:01", "device path"},
      {"cat:/dev/ttyUSB0", "cat:MODEL:DEVICE"},
      {"cat:3073", "cat:MODEL:DEVICE"},
      {"cat:3073:", "cat:MODEL:DEVICE"},
      {"cat:-1:/dev/ttyUSB0", "cat:MODEL:DEVICE"},
      {"cat:3073:/dev/ttyUSB0:9", "the speed"},
      {"cat:3073::19200", "no device"},
      {"rigctld:localhost", "rigctld:HOST:PORT"},
      {"rigctld::4532", "rigctld:HOST:PORT"},
      {"rigctld:localhost:0", "rigctld:HOST:PORT"},
      {"rigctld:localhost:65536", "rigctld:HOST:PORT"},
      {"rigctld:localhost:45x", "rigctld:HOST:PORT"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parseKeyMethod(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    // Every reason stays on one line, whichever check refused the text.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace kal
