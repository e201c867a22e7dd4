// What every program answers before it needs a display: --version, --help, and
// a clear one-line error where there is no display to open a window on
// (instead of the window toolkit's abort).
#pragma once

#include <string_view>

#include "platform/startup/version_line.h"

namespace kal {

// Whether a window can be opened: a display named by DISPLAY or
// WAYLAND_DISPLAY, or a platform chosen with QT_QPA_PLATFORM (offscreen, ...).
bool haveDisplay();

// For a windowed program, before its QApplication is made. --version prints
// the version line; --help (or -h) prints `usage` when it is given, otherwise
// the program's own option parser prints its help on the offscreen platform,
// so no display is needed (nor used) either way. Without a display, says so in one line
// on stderr; so does a display that cannot be reached, when the window toolkit
// finds out. Returns the exit status when the program is done (0 after
// --version or --help, 2 without a display), -1 when it should go on.
// `program` must outlive the program's run (a string literal).
int answerBeforeWindow(std::string_view program, const char* usage, int argc, char** argv);

}  // namespace kal
