#include "platform/startup/startup.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kal {

namespace {

// For the message handler below, which the window toolkit calls without
// context: set once, before the window toolkit starts.
const char* windowProgram = "";
QtMessageHandler toolkitHandler = nullptr;
char unreachable[256] = "";  // why the display could not be reached

// The window toolkit's start-up failures (a display that cannot be reached, no
// usable platform plugin) end in an abort after several lines; this says it in
// one line and exits with status 2 instead. Every other message goes on to the
// toolkit's own handler.
void startFailureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool platformCategory = context.category != nullptr && std::strncmp(context.category, "qt.qpa.", 7) == 0;
  if (platformCategory && message.startsWith(QStringLiteral("could not connect to display"))) {
    std::snprintf(unreachable, sizeof unreachable, "%s", qPrintable(message));
    return;
  }
  if (platformCategory && message.startsWith(QStringLiteral("Could not load the Qt platform plugin"))) return;
  if (type == QtFatalMsg && message.contains(QStringLiteral("no Qt platform plugin could be initialized"))) {
    std::fprintf(stderr, "%s: cannot open a window: %s\n", windowProgram,
                 unreachable[0] != '\0' ? unreachable : "no window system could be reached");
    std::fflush(stderr);
    std::_Exit(2);
  }
  if (toolkitHandler != nullptr) toolkitHandler(type, context, message);
}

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
    // The program's parser prints the help; it needs no real display, and one
    // that cannot be reached must not stop it.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return -1;
  }
  if (!haveDisplay()) {
    std::fprintf(stderr, "%.*s: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                 static_cast<int>(program.size()), program.data());
    return 2;
  }
  windowProgram = program.data();
  toolkitHandler = qInstallMessageHandler(startFailureHandler);
  return -1;
}

}  // namespace kal
