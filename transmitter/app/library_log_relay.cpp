/*
 * The constructor starts catching the library's log and runs relay every 300 ms. relay drains the
 * lines caught so far, prints a line to standard error only the first time its text appears, and
 * emits logged for every line, repeats included.
 */
#include "transmitter/app/library_log_relay.h"

#include <cstdio>

#include "platform/video/av_log_capture.h"

namespace kal {

namespace {
constexpr int kRelayMs = 300;
}

LibraryLogRelay::LibraryLogRelay(const QString& program, QObject* parent) : QObject(parent), program_(program) {
  av::captureLog();
  connect(&timer_, &QTimer::timeout, this, &LibraryLogRelay::relay);
  timer_.start(kRelayMs);
}

void LibraryLogRelay::relay() {
  for (const std::string& text : av::takeLoggedLines()) {
    const QString line = QString::fromStdString(text);
    if (!printed_.contains(line)) {
      printed_.insert(line);
      std::fprintf(stderr, "%s: %s\n", program_.toLocal8Bit().constData(), line.toLocal8Bit().constData());
    }
    emit logged(line);
  }
}

}  // namespace kal
