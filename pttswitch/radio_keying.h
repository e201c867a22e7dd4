// kalkey's second way of keying, beside the serial port's lines: the radio's
// own commands through hamlib, on its CAT port or through a rigctld daemon.
// Typed into the port box as cat:MODEL:DEVICE[:SPEED] or rigctld:HOST:PORT, or
// chosen from hamlib's list of radios (right-click the window). While it is in
// use, "TX" and "RX" key through it and the window shows the state the radio
// reports back.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "keying/transmitter_key.h"

class QAction;
class QDialog;
class QLineEdit;
class QPushButton;

namespace kal {

class RadioKeying : public QObject {
  Q_OBJECT
 public:
  RadioKeying(QDialog& window, QLineEdit& portEdit, QPushButton& tx, QPushButton& rx);
  ~RadioKeying() override;

  // Whether the port text names a radio rather than a serial port.
  static bool namesRadio(const QString& portText);
  // Lets go of the radio in use and connects to the one the text names.
  // False after showing why (the radio and the port named).
  bool connectTo(const QString& portText);
  // Releases the radio and lets it go (another port chosen, or closing).
  void close();
  bool active() const { return key_ != nullptr; }

  void transmit();
  void receive();
  // The state last read back, for the window and for tests.
  KeyState shownState() const { return shown_; }

 signals:
  // A radio was chosen from the list; its method is in the port box.
  void radioChosen();

 private:
  void chooseRadio();
  void readBack();
  void showError(const QString& text);

  QDialog& window_;
  QLineEdit& portEdit_;
  QPushButton& tx_;
  QPushButton& rx_;
  std::unique_ptr<TransmitterKey> key_;
  QTimer readBack_;
  KeyState shown_ = KeyState::Unknown;
};

}  // namespace kal
