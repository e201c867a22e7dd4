// Ending the program from outside (SIGTERM at logout or from `kill`, SIGINT from
// a terminal, SIGHUP when the terminal goes away) as if its window were closed,
// so that a recording in progress is finished properly. The signal handler only
// writes a byte to a pipe; the event loop turns it into stopRequested().
#pragma once

#include <QObject>

class QSocketNotifier;

namespace kal {

class StopSignals : public QObject {
  Q_OBJECT

 public:
  explicit StopSignals(QObject* parent = nullptr);
  ~StopSignals() override;

  bool installed() const { return notifier_ != nullptr; }

 signals:
  void stopRequested(int signal);

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kal
