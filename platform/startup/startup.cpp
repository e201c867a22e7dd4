#include "platform/startup/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kal {

namespace {

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The first of --help, -h, --help-all or --version before a "--"; nullptr if none.
const char* infoOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    for (const char* option : {"--help", "-h", "--help-all", "--version"}) {
      if (std::strcmp(argv[i], option) == 0) return option;
    }
  }
  return nullptr;
}

}  // namespace

std::string versionLine(std::string_view program) {
  return std::string(program) + " (Kalvox) " + KALVOX_VERSION;
}

bool haveDisplay() { return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"); }

int answerBeforeWindow(std::string_view program, const char* usage, int argc, char** argv) {
  if (const char* option = infoOption(argc, argv)) {
    if (std::strcmp(option, "--version") == 0) {
      std::printf("%s\n", versionLine(program).c_str());
      return 0;
    }
    if (usage != nullptr) {
      std::fputs(usage, stdout);
      return 0;
    }
    // The program's parser prints the help; it needs no real display.
    if (!haveDisplay()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return -1;
  }
  if (!haveDisplay()) {
    std::fprintf(stderr,
                 "%.*s: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                 static_cast<int>(program.size()), program.data());
    return 2;
  }
  return -1;
}

}  // namespace kal
