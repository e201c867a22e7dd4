/*
 * Builds the --version line from the program name and KALVOX_VERSION.
 */
#include "platform/startup/version_line.h"

namespace kal {

std::string versionLine(std::string_view program) { return std::string(program) + " (Kalvox) " + KALVOX_VERSION; }

}  // namespace kal
