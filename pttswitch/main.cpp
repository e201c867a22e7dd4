// kalkey: keys and unkeys a radio transmitter through the RTS and DTR lines of
// a serial port.

#include "platform/serial/posix_serial_port.h"
#include "platform/startup/startup.h"
#include "pttswitch/ptt_dialog.h"

#include <QApplication>

namespace {

const char kUsage[] =
    "usage: kalkey\n"
    "Keys a radio transmitter through the RTS and DTR lines of a serial port: type\n"
    "the port (a device path such as /dev/ttyUSB0, or a number N for /dev/ttyS(N-1)),\n"
    "press \"Set comport\", then \"TX\" to transmit and \"RX\" to stop.\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

}  // namespace

int main(int argc, char* argv[]) {
  if (const int status = kal::answerBeforeWindow("kalkey", kUsage, argc, argv); status >= 0) return status;
  QApplication application(argc, argv);
  kal::PosixSerialPort port;
  kal::PttDialog dialog(port);
  dialog.exec();
  return 0;
}
