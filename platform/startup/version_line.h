// The version line every program prints for --version; needs no window
// toolkit, so the command-line tool answers it without loading one.
#pragma once

#include <string>
#include <string_view>

namespace kal {

// "NAME (Kalvox) VERSION"
std::string versionLine(std::string_view program);

}  // namespace kal
