// kalcast's keying setup: whether the transmitter is keyed while sending, how
// (see KeySetupWidget), and the lead and tail times around the signal.
#pragma once

#include <QDialog>
#include <optional>

#include "keying/key_method.h"
#include "keying/key_timeline.h"

class QCheckBox;
class QSpinBox;

namespace kal {

class KeySetupWidget;

class KeyingDialog : public QDialog {
  Q_OBJECT
 public:
  KeyingDialog(bool keying, const std::optional<KeyMethod>& method, const KeyTiming& timing, QWidget* parent = nullptr);

  bool keying() const;
  // Valid after the dialog was accepted with keying on.
  const KeyMethod& method() const { return method_; }
  KeyTiming timing() const;

  void accept() override;

 private:
  QCheckBox* keying_;
  KeySetupWidget* setup_;
  QSpinBox* lead_;
  QSpinBox* tail_;
  KeyMethod method_;
};

}  // namespace kal
