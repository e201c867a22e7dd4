// The receiver's main window: picture area, tuning and picture controls, the
// recorder's buttons and label, the menu bar, and the sound input that drives
// the receiver chain one capture block at a time on this thread.
#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>

#include "receiver/app/control_rules.h"
#include "receiver/picture/recorder.h"
#include "receiver/settings.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QMenuBar;
class QMessageBox;
class QPushButton;
class QStatusBar;
class QAudioDevice;

namespace kal {

class AudioCapture;
class AutoReception;
class StatusLine;
class FilePlayback;
class ReceivedPictureArea;
class ReceiverChain;
class StationPanel;
struct StationOptions;

class MainDialog : public QDialog {
  Q_OBJECT

 public:
  explicit MainDialog(QWidget* parent = nullptr);
  ~MainDialog() override;

  // Sound sources. Each replaces the one before; a failure is shown once in the
  // window's status line and leaves the picture as it is.
  bool startDevice(const QAudioDevice& device);  // null: the default input
  bool startDeviceNamed(const QString& nameOrId);
  // A file plays at the sound card's pace, or unpaced as fast as it is taken.
  bool startFile(const QString& path, bool quitAtEnd = false, bool paced = true);
  void stopInput();

  // The work for one filled capture buffer (12288 samples): process, draw, count.
  void processBlock(std::span<const std::int16_t> block);

  // What the control or menu item with this id does (the command line and tests
  // use it; the controls are connected to their own slots). Ids outside the
  // command table change nothing.
  void command(int id);
  // Start save / Pause save / Resume.
  void toggleSaving();
  void showHelp();
  void showAbout();
  // A check box or menu item that changes a setting, by the control rules' id.
  void changeSetting(int id);
  // A trackbar notification, as the sliders send them.
  void trackbar(int id, ScrollCode code, int position);
  // Puts these tune sliders (coarse, fine) back to their start, 0 Hz.
  void resetTuning(std::initializer_list<int> sliders);

  // Open file to save with a chosen path (no dialog), as the command line does.
  bool openRecording(const QString& path, Recorder::Replace replace = Recorder::Replace::AtOpen);
  // Writes the waiting frames of an open recording and closes it.
  bool closeRecording();

  // Replaces the save dialog (tests): returns the chosen path or "" to cancel.
  void setSaveFileChooser(std::function<QString()> chooser) { chooseSaveFile_ = std::move(chooser); }

  // The receiving station beside the two-picture receiver: waterfall, auto
  // tune, whole pictures, gallery, and their menus. Without it the window is
  // the two-picture receiver alone.
  StationPanel* enableStation(const StationOptions& options, std::unique_ptr<AutoReception> reception);
  StationPanel* station() const { return station_; }
  // Places the window as it was last time instead of centring it.
  void restoreWindowGeometry(const QByteArray& geometry);
  // The id of the input device being recorded ("" for none or a file).
  QString inputDeviceId() const;

  const ReceiverSettings& settings() const { return settings_; }
  const ReceiverChain& chain() const { return *chain_; }
  QWidget* control(int id) const { return controls_.value(id); }
  QAction* menuAction(int id) const { return actions_.value(id); }
  QMenuBar* menuBar() const { return menuBar_; }
  ReceivedPictureArea* pictureArea() const { return picture_; }
  QString statusText() const;
  // The failure shown for the current movie file, and whether any write of the
  // run failed (files opened since included).
  QString lastError() const { return lastError_; }
  bool writeFailed() const { return writeFailed_; }

 signals:
  void blockProcessed();
  void inputFinished();
  // The user chose an input device in the window.
  void inputDeviceChosen(const QString& id);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void buildMenu();
  void connectButton(QPushButton* button, int id);
  void setStartState();
  void refreshLabels();
  void refreshRecorderControls();
  void repaintPictureArea();
  void openFileToSave();
  void adjustInput();
  void chooseDevice();
  void showInformation(const char* title, const std::string& text);
  void reportWriteFailure();
  void setStatus(const QString& text);
  QString defaultSaveFileChooser();
  void inputSamples(std::span<const std::int16_t> samples);

  ReceiverSettings settings_;
  std::unique_ptr<ReceiverChain> chain_;
  QHash<int, QWidget*> controls_;
  QHash<int, QAction*> actions_;
  QMenuBar* menuBar_ = nullptr;
  QWidget* client_ = nullptr;
  QHBoxLayout* body_ = nullptr;
  StationPanel* station_ = nullptr;
  ReceivedPictureArea* picture_ = nullptr;
  QStatusBar* status_ = nullptr;
  StatusLine* statusLine_ = nullptr;
  AudioCapture* capture_ = nullptr;
  FilePlayback* playback_ = nullptr;
  std::function<QString()> chooseSaveFile_;
  QList<QPointer<QMessageBox>> boxes_;
  bool writeFailureShown_ = false;
  bool writeFailed_ = false;
  bool centred_ = false;
  QString lastError_;
};

}  // namespace kal
