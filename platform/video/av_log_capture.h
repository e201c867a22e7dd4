// FFmpeg's own log lines (a camera that cannot be opened, a damaged file),
// caught instead of being printed by the library, so that a program can show
// them in its window and print each one once.
#pragma once

#include <string>
#include <vector>

namespace kal::av {

// Routes the libraries' log through the collector from now on: errors (and
// worse) when av_log_set_level() allows them. Lines may come from any thread.
void captureLog();

// The lines logged since the last call, oldest first, without their line
// ends and with the reporting component in front ("[v4l2] ...").
std::vector<std::string> takeLoggedLines();

}  // namespace kal::av
