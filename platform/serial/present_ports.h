#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kal {

// The serial ports of this machine a radio interface is likely on, for a
// drop-down: the stable names under /dev/serial/by-id first, then the USB
// adapters (ttyUSB*, ttyACM*) and the on-board ports (ttyS*) that answer, each
// kind in number order. `devRoot` stands for /dev (tests give their own
// folder); `answers` says whether an on-board port has hardware behind it.
std::vector<std::string> presentSerialPorts(const std::string& devRoot = "/dev",
                                            const std::function<bool(const std::string&)>& answers = {});

// Whether the on-board port at `path` has a UART behind it (most of the
// ttyS0..31 the kernel makes have none).
bool onBoardPortAnswers(const std::string& path);

}  // namespace kal
