#pragma once

#include <string>

namespace kal {

// Why "Set comport" failed, in one line for the user: the device the port text
// named (or that it named none) and the system's reason in plain words, with
// what to do about it where there is something to do.
// `device` is empty when the text names no device; `error` is the errno of the
// failed open (0 when unknown).
std::string portFailureText(const std::string& portText, const std::string& device, int error);

}  // namespace kal
