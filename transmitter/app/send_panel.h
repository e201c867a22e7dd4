// kalcast's sending controls in the status line: a "Send" button with its menu
// (a picture, a number of periods, continuously, Stop, and the keying) and
// the transmitter's state: a red mark and "TX" while keyed, and the picture
// periods sent.
#pragma once

#include <QWidget>
#include <optional>

#include "keying/key_method.h"

class QAction;
class QLabel;
class QToolButton;

namespace kal {

class SendController;

class SendPanel : public QWidget {
  Q_OBJECT
 public:
  SendPanel(SendController& send, QWidget* window);

  // The way of keying last chosen (shown again in the keying dialog).
  void setKeyMethod(const std::optional<KeyMethod>& method) { method_ = method; }
  // No sending on demand while the output goes to a file.
  void setSendingAvailable(bool available);
  QString stateText() const;

 signals:
  // A line for the status bar (an error, or what was done).
  void message(const QString& text);

 private:
  void sendPicture();
  void sendPeriods();
  void sendContinuously();
  void stop();
  void toggleKeying(bool on);
  void setUpKeying();
  void showState();

  SendController& send_;
  std::optional<KeyMethod> method_;
  QToolButton* button_;
  QLabel* state_;
  QAction* keyWhileSending_;
  QList<QAction*> sendActions_;
};

}  // namespace kal
