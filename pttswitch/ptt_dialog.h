#pragma once

#include "pttswitch/ptt_controller.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

namespace kal {

class RadioKeying;
class SerialPort;

// The push-to-talk switch window: "TX" and "RX" over "Set comport" with the
// port text, and "&Close" at the bottom.
class PttDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kFailureText = "Comport not yet selected or already open by another application";
  static constexpr const char* kFailureCaption = "Comport";

  explicit PttDialog(SerialPort& port, QWidget* parent = nullptr);
  ~PttDialog() override;

  // Ends the dialog and releases the port.
  void done(int result) override;

  // Where the port drop-down finds the ports (the machine's, unless replaced).
  void setPortLister(std::function<std::vector<std::string>()> lister) { listPorts_ = std::move(lister); }

 private:
  void setComport();
  void showFailure();
  void showKeyed(bool keyed);
  void showPorts();

  PttController controller_;
  RadioKeying* radio_ = nullptr;  // keying by the radio's commands instead
  QLineEdit* portEdit_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QPushButton* txButton_ = nullptr;
  QPushButton* rxButton_ = nullptr;
  QPushButton* setComportButton_ = nullptr;
  std::function<std::vector<std::string>()> listPorts_;
};

}  // namespace kal
