#pragma once
// Test support: the switch's real dialog over the real serial port code, with
// its controls found by name, for the window tests.

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>

#include "platform/serial/posix_serial_port.h"
#include "pttswitch/ptt_dialog.h"

namespace kal {

struct PttWindowDriver {
  PosixSerialPort port;
  PttDialog dialog{port};
  QLineEdit* edit = dialog.findChild<QLineEdit*>("portEdit");
  QPushButton* close = dialog.findChild<QPushButton*>("closeButton");
  QPushButton* tx = dialog.findChild<QPushButton*>("txButton");
  QPushButton* rx = dialog.findChild<QPushButton*>("rxButton");
  QPushButton* set = dialog.findChild<QPushButton*>("setComportButton");

  // Types `text` into the port box and presses "Set comport".
  void setComport(const QString& text) {
    edit->setText(text);
    QTest::mouseClick(set, Qt::LeftButton);
  }
};

}  // namespace kal
