// Choosing how the radio is keyed: a serial port's RTS or DTR line, the radio's
// CAT port through hamlib (a model from hamlib's own list, searchable, with
// the device and its speed), or a rigctld daemon by host and port.
#pragma once

#include <QWidget>
#include <optional>

#include "keying/key_method.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QStackedWidget;

namespace kal {

class KeySetupWidget : public QWidget {
  Q_OBJECT
 public:
  // Which ways are offered; kalkey keys its serial port the way it always
  // has and offers only the others here.
  enum class Ways { All, HamlibOnly };

  explicit KeySetupWidget(Ways ways = Ways::All, QWidget* parent = nullptr);

  // The way chosen; nullopt with the reason when something is missing.
  std::optional<KeyMethod> method(QString* error) const;
  void setMethod(const KeyMethod& method);

 private:
  void filterModels(const QString& query);
  int selectedModel() const;

  QComboBox* way_;
  QStackedWidget* pages_;
  QLineEdit* serialPort_;
  QLineEdit* search_;
  QListWidget* models_;
  QLineEdit* catDevice_;
  QComboBox* catSpeed_;
  QLineEdit* host_;
  QSpinBox* port_;
  Ways ways_;
};

}  // namespace kal
