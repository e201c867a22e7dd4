// "&Output": the sound output the picture signal is played on, chosen from the
// devices there are; the sound server's mixer (pavucontrol) as the second way,
// where it is installed, for the levels.
#pragma once

#include <QAudioDevice>
#include <QDialog>
#include <QList>

class QListWidget;
class QPushButton;

namespace kal {

class OutputDeviceDialog : public QDialog {
  Q_OBJECT
 public:
  // `current` is marked as chosen at the start (the default device when null).
  OutputDeviceDialog(const QList<QAudioDevice>& devices, const QAudioDevice& current, QWidget* parent = nullptr);

  QAudioDevice chosen() const;
  QListWidget* list() const { return list_; }
  QPushButton* mixerButton() const { return mixer_; }

  // The mixer program, or "" when it is not installed.
  static QString mixerProgram();

 private:
  QList<QAudioDevice> devices_;
  QListWidget* list_;
  QPushButton* mixer_;
};

}  // namespace kal
