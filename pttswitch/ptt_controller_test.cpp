/*
 * Tests PttController against RecordingPort, a fake SerialPort that maps device names to their DTR
 * and RTS lines and logs every open, close and line change as text. One test walks a table of
 * steps and checks, after each step, the enabled flag and the lines of /dev/ttyS0. Another checks
 * the exact order of calls, and a third checks the portFailureText strings and the failure detail
 * the controller keeps.
 */
#include "pttswitch/ptt_controller.h"
#include "pttswitch/port_failure.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace kal {
namespace {

// Stands in for the serial devices of a machine: records every call that
// reaches an open port, and keeps each device's lines across opens.
class RecordingPort : public SerialPort {
 public:
  struct Lines {
    bool dtr = false;
    bool rts = false;
    bool operator==(const Lines&) const = default;
  };

  // Closes first, as a real port would, so a failed open also leaves nothing open; the attempt is
  // logged even for an unknown device.
  bool open(const std::string& device) override {
    close();
    calls.push_back("open " + device);
    if (!devices.count(device)) return false;
    current = device;
    return true;
  }
  void close() override {
    // Only a real close is logged, which is why the first setComport in a test shows no close.
    if (isOpen()) calls.push_back("close");
    current.clear();
  }
  bool isOpen() const override { return !current.empty(); }
  bool setDtr(bool asserted) override { return set(&Lines::dtr, "DTR", asserted); }
  bool setRts(bool asserted) override { return set(&Lines::rts, "RTS", asserted); }

  // The devices present: the tests show port text 1 reaching /dev/ttyS0 and 3 reaching /dev/ttyS2;
  // any other path fails to open.
  std::map<std::string, Lines> devices{{"/dev/ttyS0", {}}, {"/dev/ttyS2", {}}, {"/dev/ttyUSB0", {}}};
  std::vector<std::string> calls;
  std::string current;

 private:
  // A pointer to member lets DTR and RTS share one body; with no port open, nothing changes or is
  // logged and it returns false.
  bool set(bool Lines::*line, const char* name, bool asserted) {
    if (!isOpen()) return false;
    devices[current].*line = asserted;
    calls.push_back(std::string(name) + (asserted ? "+" : "-"));
    return true;
  }
};

using Calls = std::vector<std::string>;
using Lines = RecordingPort::Lines;

TEST(PttController, FollowsTheStateTable) {
  RecordingPort port;
  // Starting keyed shows that opening drops both lines.
  port.devices["/dev/ttyS0"] = {true, true};  // left keyed by another program
  PttController ptt(port);
  EXPECT_FALSE(ptt.linesEnabled());
  EXPECT_EQ(ptt.portText(), "1");

  enum Action { SetComport, Tx, Rx };
  struct Step {
    Action action;
    const char* text;
    bool opened;
    bool enabled;
    Lines ttyS0;
  };
  // Each row gives the action, the text for SetComport, the expected return, the expected enabled
  // flag and the ttyS0 lines afterwards. Opening 7 fails and closes ttyS0, so the later TX and RX
  // leave ttyS0 as it was while the buttons stay enabled.
  const Step steps[] = {
      {Tx, "", false, false, {true, true}},           // no port: nothing changes
      {SetComport, "", false, false, {true, true}},   // empty text names no port
      {SetComport, "1", true, true, {false, false}},  // open, receive
      {Tx, "", false, true, {true, true}},            // open, transmit
      {Tx, "", false, true, {true, true}},
      {Rx, "", false, true, {false, false}},  // open, receive
      {Tx, "", false, true, {true, true}},
      {SetComport, "7", false, true, {true, true}},  // fails: port closed, buttons stay
      {Rx, "", false, true, {true, true}},           // nothing open: nothing changes
      {Tx, "", false, true, {true, true}},
      {SetComport, "1", true, true, {false, false}},
      {SetComport, "1", true, true, {false, false}},  // reopening its own port succeeds
  };
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    if (step.action == SetComport) {
      EXPECT_EQ(ptt.setComport(step.text), step.opened);
      // The text is recorded even when the open fails.
      EXPECT_EQ(ptt.portText(), step.text);
    } else if (step.action == Tx) {
      ptt.transmit();
    } else {
      ptt.receive();
    }
    EXPECT_EQ(ptt.linesEnabled(), step.enabled);
    EXPECT_EQ(port.devices["/dev/ttyS0"], step.ttyS0);
  }
  ptt.closePort();
  EXPECT_FALSE(port.isOpen());
}

TEST(PttController, ChangesTheLinesInOrder) {
  RecordingPort port;
  PttController ptt(port);

  ASSERT_TRUE(ptt.setComport("3"));
  // Text 3 becomes /dev/ttyS2; no close is logged because nothing was open.
  EXPECT_EQ(port.calls, (Calls{"open /dev/ttyS2", "DTR-", "RTS-"}));

  port.calls.clear();
  ptt.transmit();
  ptt.transmit();
  ptt.receive();
  // A repeated transmit sends both lines again.
  EXPECT_EQ(port.calls, (Calls{"DTR+", "RTS+", "DTR+", "RTS+", "DTR-", "RTS-"}));

  port.calls.clear();
  ASSERT_TRUE(ptt.setComport("/dev/ttyUSB0"));
  EXPECT_EQ(port.calls, (Calls{"close", "open /dev/ttyUSB0", "DTR-", "RTS-"}));

  // A text that names no device closes the open port and opens nothing.
  port.calls.clear();
  EXPECT_FALSE(ptt.setComport("COM3"));
  EXPECT_EQ(port.calls, (Calls{"close"}));
}

TEST(PortFailure, SaysWhichDeviceAndWhy) {
  const struct {
    const char* text;
    const char* device;
    int error;
    const char* says;
  } cases[] = {
      {"abc", "", 0, "\"abc\" names no port: type a device path such as /dev/ttyUSB0, or a number N for COM N"},
      {"/dev/ttyUSB7", "/dev/ttyUSB7", ENOENT,
       "Cannot open /dev/ttyUSB7: no such device (is the interface plugged in?)"},
      {"3", "/dev/ttyS2", EIO, "Cannot open /dev/ttyS2: Input/output error"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0", EBUSY, "Cannot open /dev/ttyUSB0: busy: another program holds the port"},
      {"/dev/ttyACM0", "/dev/ttyACM0", EACCES,
       "Cannot open /dev/ttyACM0: permission denied: join the dialout group (sudo usermod -aG dialout $USER) and log "
       "in again"},
      {"/dev/null", "/dev/null", ENOTTY, "Cannot open /dev/null: not a serial line"},
  };
  for (const auto& c : cases) EXPECT_EQ(portFailureText(c.text, c.device, c.error), c.says);

  // The controller keeps the detail of its last failure.
  RecordingPort port;
  PttController ptt(port);
  EXPECT_FALSE(ptt.setComport("COM3"));
  EXPECT_NE(ptt.failureDetail().find("\"COM3\" names no port"), std::string::npos);
  EXPECT_FALSE(ptt.setComport("/dev/ttyUSB9"));
  // This reason is the zero-errno case, so openError gave 0 for this port.
  EXPECT_EQ(ptt.failureDetail(), "Cannot open /dev/ttyUSB9: it cannot be opened");
  EXPECT_TRUE(ptt.setComport("/dev/ttyUSB0"));
  // A successful open clears the earlier detail.
  EXPECT_EQ(ptt.failureDetail(), "");
}

}  // namespace
}  // namespace kal
