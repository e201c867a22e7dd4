#include <cstdio>

#include "tools/commands.h"

namespace kal {

int runEncode(int, char**) {
  std::fputs("kalvox: this command is not built yet\n", stderr);
  return 3;
}

}  // namespace kal
