#include "pttswitch/ptt_controller.h"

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

    bool open(const std::string& device) override
    {
        close();
        calls.push_back("open " + device);
        if (!devices.count(device))
            return false;
        current = device;
        return true;
    }
    void close() override
    {
        if (isOpen())
            calls.push_back("close");
        current.clear();
    }
    bool isOpen() const override { return !current.empty(); }
    bool setDtr(bool asserted) override { return set(&Lines::dtr, "DTR", asserted); }
    bool setRts(bool asserted) override { return set(&Lines::rts, "RTS", asserted); }

    std::map<std::string, Lines> devices { { "/dev/ttyS0", {} }, { "/dev/ttyS2", {} }, { "/dev/ttyUSB0", {} } };
    std::vector<std::string> calls;
    std::string current;

private:
    bool set(bool Lines::*line, const char* name, bool asserted)
    {
        if (!isOpen())
            return false;
        devices[current].*line = asserted;
        calls.push_back(std::string(name) + (asserted ? "+" : "-"));
        return true;
    }
};

using Calls = std::vector<std::string>;
using Lines = RecordingPort::Lines;

TEST(PttController, FollowsTheStateTable)
{
    RecordingPort port;
    port.devices["/dev/ttyS0"] = { true, true }; // left keyed by another program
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
    const Step steps[] = {
        { Tx, "", false, false, { true, true } },          // no port: nothing changes
        { SetComport, "", false, false, { true, true } },  // empty text names no port
        { SetComport, "1", true, true, { false, false } }, // open, receive
        { Tx, "", false, true, { true, true } },           // open, transmit
        { Tx, "", false, true, { true, true } },
        { Rx, "", false, true, { false, false } },         // open, receive
        { Tx, "", false, true, { true, true } },
        { SetComport, "7", false, true, { true, true } },  // fails: port closed, buttons stay
        { Rx, "", false, true, { true, true } },           // nothing open: nothing changes
        { Tx, "", false, true, { true, true } },
        { SetComport, "1", true, true, { false, false } },
        { SetComport, "1", true, true, { false, false } }, // reopening its own port succeeds
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        if (step.action == SetComport) {
            EXPECT_EQ(ptt.setComport(step.text), step.opened);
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

TEST(PttController, ChangesTheLinesInOrder)
{
    RecordingPort port;
    PttController ptt(port);

    ASSERT_TRUE(ptt.setComport("3"));
    EXPECT_EQ(port.calls, (Calls { "open /dev/ttyS2", "DTR-", "RTS-" }));

    port.calls.clear();
    ptt.transmit();
    ptt.transmit();
    ptt.receive();
    EXPECT_EQ(port.calls, (Calls { "DTR+", "RTS+", "DTR+", "RTS+", "DTR-", "RTS-" }));

    port.calls.clear();
    ASSERT_TRUE(ptt.setComport("/dev/ttyUSB0"));
    EXPECT_EQ(port.calls, (Calls { "close", "open /dev/ttyUSB0", "DTR-", "RTS-" }));

    // A text that names no device closes the open port and opens nothing.
    port.calls.clear();
    EXPECT_FALSE(ptt.setComport("COM3"));
    EXPECT_EQ(port.calls, (Calls { "close" }));
}

} // namespace
} // namespace kal
