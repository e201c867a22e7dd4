// kalvox-radio: kalvox send and devices, through Qt's sound output with the
// radio keyed by hamlib or a serial port; kalvox runs it in its own place
// (command_dispatch.h).
#include "tools/command_dispatch.h"
#include "tools/commands.h"

int main(int argc, char** argv) {
  static constexpr kal::Command kCommands[] = {{"send", kal::runSend}, {"devices", kal::runDevices}};
  return kal::helperMain("kalvox-radio", kCommands, argc, argv);
}
