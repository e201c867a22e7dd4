#include "platform/video/av_log_capture.h"

#include <algorithm>
#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace kal::av {

namespace {

// The library calls back through a plain function on whatever thread logs;
// the lines wait here, under a lock, until the program takes them.
std::mutex logMutex;
std::vector<std::string> pending;
std::string partial;  // a line that the library has not ended yet

void collect(void* component, int level, const char* format, va_list arguments) {
  // Errors only: the libraries' notes and warnings are no news to a user.
  if (level > std::min(av_log_get_level(), AV_LOG_ERROR)) return;
  char text[1024];
  int printPrefix = 1;
  av_log_format_line2(component, level, format, arguments, text, sizeof text, &printPrefix);
  const std::lock_guard<std::mutex> lock(logMutex);
  partial += text;
  std::size_t end;
  while ((end = partial.find('\n')) != std::string::npos) {
    std::string line = partial.substr(0, end);
    partial.erase(0, end + 1);
    // "[video4linux2,v4l2 @ 0x55...] text": the address means nothing to a user.
    const std::size_t at = line.find(" @ 0x");
    const std::size_t close = line.find(']');
    if (line.rfind('[', 0) == 0 && at != std::string::npos && close != std::string::npos && at < close)
      line.erase(at, close - at);
    if (!line.empty() && pending.size() < 1000) pending.push_back(std::move(line));
  }
}

}  // namespace

void captureLog() { av_log_set_callback(collect); }

std::vector<std::string> takeLoggedLines() {
  const std::lock_guard<std::mutex> lock(logMutex);
  std::vector<std::string> lines;
  lines.swap(pending);
  return lines;
}

}  // namespace kal::av
