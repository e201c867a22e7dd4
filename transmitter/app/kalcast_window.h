// kalcast's one window: the picture area with the play/pause button and the
// position slider (or the camera buttons), the menu, and the output loop that
// makes one picture period each time the sound output has taken the last.
#pragma once

#include <QDir>
#include <QMainWindow>
#include <QTimer>

#include "platform/audio_out/audio_output.h"
#include "transmitter/app/library_log_relay.h"
#include "transmitter/app/output_level.h"
#include "transmitter/app/kalcast_options.h"
#include "transmitter/app/send_controller.h"
#include "transmitter/app/transmitter_core.h"

class QAction;
class QLabel;
class QPushButton;
class QSlider;

namespace kal {

class PictureAreaView;
class SendingStatus;
class StatusLine;
class SendPanel;

class KalcastWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit KalcastWindow(const KalcastOptions& options, QWidget* parent = nullptr);
  ~KalcastWindow() override;

  TransmitterCore& core() { return core_; }
  // File Open once a file has been chosen.
  void openVideoFile(const QString& path);
  // Why the sound output could not start ("" when it runs or was not wanted).
  const QString& outputError() const { return outputError_; }
  // Why the picture source asked for on the command line could not be opened
  // ("" when it was). With --output or --play the output is then not started.
  const QString& sourceError() const { return sourceError_; }
  // The passing notice of the status line ("" when there is none).
  QString statusText() const;
  // Sending on demand and the keying of the transmitter.
  SendController& send() { return *send_; }
  // Why the keying asked for on the command line could not start ("" if none).
  const QString& keyingError() const { return keyingError_; }

 signals:
  // The sound output has ended (the periods asked for are out, or the window
  // was closed); `error` is empty when all went well.
  void outputFinished(const QString& error);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Writes a grabbed picture as a PNG file, replaced whole; the reason when it fails.
  QString saveGrab(const QImage& image, const QString& path);
  void buildMenu();
  void fileOpen();
  void toggleCrawl();
  void chooseOutput();
  // Plays on `device` from now on (the default one when null).
  bool playOn(const QAudioDevice& device, QString* error);
  void showSending();
  void useCamera();
  void backToVideo();
  void togglePlay();
  void stepFrame();
  void sliderAction(int action);
  void chooseVideoSource();
  void chooseVideoFormat();
  void startOutput();
  void periodHandedOver();
  void previewGrab();
  // After a grab: the view, the caption file notice, the saved picture
  // (numbered as the period handed over when it was made; 0: not saved).
  void afterGrab(std::int64_t number);
  void showPlayState();
  void showSlider();
  void report(const QString& message);
  void changeCameraSettings(const CameraSettings& settings);
  void setUpSending();

  KalcastOptions options_;
  TransmitterCore core_;
  AudioOutput audio_;
  bool captureFlag_ = false;  // camera controls are up
  bool captionReported_ = false;
  bool grabSaveFailed_ = false;
  bool closing_ = false;
  QString outputError_;
  QString sourceError_;  // of the last source opened
  LibraryLogRelay libraryLog_{"kalcast"};
  SendingStatus* sending_ = nullptr;
  OutputLevel lastLevel_;
  QAudioDevice device_;  // chosen output device (null: the default)
  StatusLine* soundStatus_ = nullptr;
  StatusLine* notice_ = nullptr;
  QString keyingError_;
  SendController* send_ = nullptr;
  SendPanel* sendPanel_ = nullptr;

  PictureAreaView* area_;
  QPushButton* playButton_;
  QSlider* slider_;
  QPushButton* sourceButton_;
  QPushButton* formatButton_;
  QAction* crawlAction_ = nullptr;
  QTimer steppingTimer_;
  QTimer previewTimer_;  // camera preview
  QTimer grabTimer_;     // pictures made without a sound output, for the view only
};

}  // namespace kal
