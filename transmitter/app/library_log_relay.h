// Brings FFmpeg's caught log lines to the window: each distinct line is printed
// on standard error once and handed on for the status line, instead of the
// library writing its own lines to the terminal as they come.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

namespace kal {

class LibraryLogRelay : public QObject {
  Q_OBJECT
 public:
  // Starts catching the library's log; `program` prefixes the printed lines.
  explicit LibraryLogRelay(const QString& program, QObject* parent = nullptr);

  // Takes the lines caught so far and passes them on (also run by a timer).
  void relay();

 signals:
  void logged(const QString& line);

 private:
  QString program_;
  QSet<QString> printed_;
  QTimer timer_;
};

}  // namespace kal
