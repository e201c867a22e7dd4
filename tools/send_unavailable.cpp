// kalvox send and devices in a build without the Qt sound output (KAL_GUI off).
#include <cstdio>

#include "tools/commands.h"

namespace kal {

namespace {

int unavailable(const char* command) {
  std::fprintf(stderr, "kalvox %s: this build has no sound output (configured with KAL_GUI off)\n", command);
  return 1;
}

}  // namespace

int runSend(int, char**) { return unavailable("send"); }
int runDevices(int, char**) { return unavailable("devices"); }

}  // namespace kal
