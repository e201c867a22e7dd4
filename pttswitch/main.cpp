// kalkey: keys and unkeys a radio transmitter through the RTS and DTR lines of
// a serial port.

#include "platform/serial/posix_serial_port.h"
#include "pttswitch/ptt_dialog.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    kal::PosixSerialPort port;
    kal::PttDialog dialog(port);
    dialog.exec();
    return 0;
}
