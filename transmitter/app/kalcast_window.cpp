/*
 * Runs the transmitter's window: it shows the composed picture area, switches between a stepped
 * video file and the camera, and drives the sound output. The constructor applies the command-line
 * options in a fixed order, builds the SendController and then starts the output. From then on
 * periodHandedOver asks TransmitterCore for one picture period each time AudioOutput has taken
 * one, unless the controller makes the periods itself. When nothing is being sent, grabTimer_
 * keeps making pictures for the view alone. All of these paths end in afterGrab, which handles the
 * caption notice and the saved grabs.
 */
#include "transmitter/app/kalcast_window.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMediaDevices>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>

#include "platform/dialogs/dialog_font_units.h"
#include "platform/dialogs/slider_scroll.h"
#include "platform/dialogs/status_line.h"
#include "platform/files/atomic_output.h"
#include "transmitter/app/camera_dialogs.h"
#include "transmitter/app/output_device_dialog.h"
#include "transmitter/app/sending_status.h"
#include "transmitter/app/send_panel.h"

namespace kal {

namespace {

const char* const kStartTitle = "Colour TV TX (Kalvox)";
// The caption when the window goes back to the video before any video file was
// chosen: the program's fixed caption for that state, kept letter for letter
// (it is not a file name; once a file is chosen its name is shown instead).
const char* const kNoVideoTitle = "VAD-ur-URIR";
const char* const kCameraTitle = "Live video";
// Stepping moves one video frame every kStepMs, the camera preview is checked every kPreviewMs,
// and the view-only grab runs every kPeriodMs.
constexpr int kStepMs = 1000;
constexpr int kPreviewMs = 1110;
constexpr int kPeriodMs = 1280;

// Buttons in dialog units of the 8-point dialog font; the slider, the picture
// area and the client in pixels.
constexpr QRect kPlayButtonUnits(0, 80, 20, 15);
constexpr QRect kSourceButtonUnits(0, 80, 53, 14);
constexpr QRect kFormatButtonUnits(53, 80, 53, 14);
constexpr QRect kSlider(31, 130, 129, 24);
constexpr QSize kClientSize(160, 174);

// Eight 4-pixel colour bars, white to black, across a 32 by 32 pixmap.
QIcon programIcon() {
  QPixmap pixmap(32, 32);
  QPainter painter(&pixmap);
  const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
  for (int i = 0; i < 8; ++i) painter.fillRect(i * 4, 0, 4, 32, bars[i]);
  return QIcon(pixmap);
}

}  // namespace

// Shows the composed picture area.
class PictureAreaView : public QWidget {
 public:
  // Keeps a reference to the core, so the core must outlive the view. The opaque flag tells Qt the
  // paint covers the widget, so no background is cleared first.
  PictureAreaView(const TransmitterCore& core, QWidget* parent) : QWidget(parent), core_(core) {
    setFixedSize(kPictureAreaWidth, kPictureAreaHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  // Paints the core's current picture area; each area_->update() in the window leads here.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, core_.pictureArea());
  }

 private:
  const TransmitterCore& core_;
};

KalcastWindow::KalcastWindow(const KalcastOptions& options, QWidget* parent) : QMainWindow(parent), options_(options) {
  setWindowTitle(kStartTitle);
  setWindowIcon(programIcon());

  auto* client = new QWidget(this);
  client->setFixedSize(kClientSize);
  setCentralWidget(client);
  // core_ is a member, so it already exists when the view is given a reference to it.
  area_ = new PictureAreaView(core_, client);
  area_->move(0, 0);

  playButton_ = new QPushButton(client);
  playButton_->setObjectName("playPause");
  playButton_->setGeometry(dialogRect(kPlayButtonUnits, kEightPointBaseUnits));
  connect(playButton_, &QPushButton::clicked, this, &KalcastWindow::togglePlay);

  slider_ = new QSlider(Qt::Horizontal, client);
  slider_->setObjectName("position");
  slider_->setGeometry(kSlider);
  slider_->setTickPosition(QSlider::NoTicks);
  // The range stays empty until showSlider reads the frame count from the stepper.
  slider_->setRange(0, 0);
  // When actionTriggered fires, sliderPosition already holds the moved position but the value does
  // not, so the stepper can still refuse the move.
  connect(slider_, &QSlider::actionTriggered, this, &KalcastWindow::sliderAction);

  sourceButton_ = new QPushButton(tr("Video &source"), client);
  sourceButton_->setObjectName("videoSource");
  sourceButton_->setGeometry(dialogRect(kSourceButtonUnits, kEightPointBaseUnits));
  // The camera buttons stay hidden until useCamera shows them in place of the play button and the
  // slider.
  sourceButton_->hide();
  connect(sourceButton_, &QPushButton::clicked, this, &KalcastWindow::chooseVideoSource);
  formatButton_ = new QPushButton(tr("Video &format"), client);
  formatButton_->setObjectName("videoFormat");
  formatButton_->setGeometry(dialogRect(kFormatButtonUnits, kEightPointBaseUnits));
  formatButton_->hide();
  connect(formatButton_, &QPushButton::clicked, this, &KalcastWindow::chooseVideoFormat);

  buildMenu();
  statusBar()->setSizeGripEnabled(false);
  connect(&libraryLog_, &LibraryLogRelay::logged, this, &KalcastWindow::report);
  sending_ = new SendingStatus;
  statusBar()->addPermanentWidget(sending_);
  notice_ = new StatusLine;
  notice_->setObjectName("notice");
  statusBar()->addWidget(notice_, 1);

  steppingTimer_.setParent(this);  // found by name, deleted as a member
  steppingTimer_.setObjectName("steppingTimer");
  steppingTimer_.setInterval(kStepMs);
  connect(&steppingTimer_, &QTimer::timeout, this, &KalcastWindow::stepFrame);
  previewTimer_.setParent(this);
  previewTimer_.setObjectName("previewTimer");
  previewTimer_.setInterval(kPreviewMs);
  connect(&previewTimer_, &QTimer::timeout, this, [this] {
    if (core_.refreshCamera()) area_->update();
  });
  // The view-only grab timer is started only when no sound output takes the periods.
  grabTimer_.setInterval(kPeriodMs);
  connect(&grabTimer_, &QTimer::timeout, this, &KalcastWindow::previewGrab);

  // Start values, then whatever the command line asks for.
  CameraSettings camera;
  // The command line wins over KALCAST_CAMERA. When neither parses, the core keeps its own camera
  // settings, and any error from applying them is dropped.
  const QString cameraInput =
      options_.cameraInput.isEmpty() ? qEnvironmentVariable("KALCAST_CAMERA") : options_.cameraInput;
  if (CameraSettings::parse(cameraInput.toStdString(), camera)) {
    std::string ignored;
    core_.setCameraSettings(camera, &ignored);
  }
  showPlayState();
  showSlider();
  core_.setKeepAspect(options_.fit);
  // Order matters. The video opens first, so --play steps the file just opened. The camera comes
  // after the video, so with both options the camera is the source, and sourceError_ holds only
  // its error.
  if (!options_.video.isEmpty()) openVideoFile(options_.video);
  if (options_.play) togglePlay();
  if (options_.camera) useCamera();
  if (options_.crawl) toggleCrawl();
  // Only runs that write a file or step a video skip the output when their source failed.
  const bool unattended = !options_.output.isEmpty() || options_.play;

  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  connect(&audio_, &AudioOutput::periodHandedOver, this, &KalcastWindow::periodHandedOver);
  connect(&audio_, &AudioOutput::failed, this, &KalcastWindow::report);
  connect(&audio_, &AudioOutput::resumed, this, &KalcastWindow::report);
  // Reports the end of the output, shows how many periods went out, stops the view-only grabs and
  // emits outputFinished.
  connect(&audio_, &AudioOutput::finished, this, [this](const QString& error) {
    if (!error.isEmpty()) report(tr("Sound output stopped: %1").arg(error));
    sending_->showIdle(error.isEmpty() ? tr("The output has ended after %1 periods").arg(audio_.periodsHandedOver())
                                       : error);
    grabTimer_.stop();
    emit outputFinished(error);
  });
  // Must come before startOutput, which calls send_->setDevice.
  setUpSending();
  // A run that is told what to send sends nothing rather than a black picture.
  if (unattended && !sourceError_.isEmpty()) return;
  // In an attended run a failed source stays only as a status notice, and the output starts all
  // the same.
  sourceError_.clear();
  startOutput();
}

// sendPanel_ is built on *send_, so the panel is deleted first.
KalcastWindow::~KalcastWindow() {
  // The transmitter is released while the sound output still exists, and
  // before the window's parts that show its state go.
  delete sendPanel_;
  delete send_;
}

void KalcastWindow::buildMenu() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* open = file->addAction(tr("Open"), this, &KalcastWindow::fileOpen);
  open->setObjectName("open");
  file->addSeparator();
  crawlAction_ = file->addAction(tr("Crawl on/off"), this, &KalcastWindow::toggleCrawl);
  crawlAction_->setObjectName("crawl");
  crawlAction_->setCheckable(true);
  // Beside the picture source items: fit instead of stretch.
  QAction* keepAspect = file->addAction(tr("Keep aspect"));
  keepAspect->setObjectName("keepAspect");
  keepAspect->setCheckable(true);
  // Starts checked as --fit asks, matching the setKeepAspect call in the constructor.
  keepAspect->setChecked(options_.fit);
  connect(keepAspect, &QAction::toggled, this, [this](bool on) {
    core_.setKeepAspect(on);
    area_->update();
  });
  file->addSeparator();
  // Exit goes through close, so closeEvent releases the transmitter and finishes the output.
  QAction* exit = file->addAction(tr("Exit"), this, &QWidget::close);
  exit->setObjectName("exit");
  QAction* output = menuBar()->addAction(tr("&Output"), this, &KalcastWindow::chooseOutput);
  output->setObjectName("output");
  QAction* camera = menuBar()->addAction(tr("&Camera"), this, &KalcastWindow::useCamera);
  camera->setObjectName("camera");
  // The AVI item leaves the camera and goes back to the video file.
  QAction* avi = menuBar()->addAction(tr("&AVI"), this, &KalcastWindow::backToVideo);
  avi->setObjectName("avi");
}

QString KalcastWindow::statusText() const { return notice_->text(); }

void KalcastWindow::report(const QString& message) {
  // The window is narrow: the line is cut short with an ellipsis, the whole
  // text is its tooltip.
  notice_->setStatus(message);
}

void KalcastWindow::showPlayState() {
  const bool frozen = core_.stepper().frozen();
  // The button shows what pressing it does: play while frozen, pause while stepping.
  const QIcon icon = style()->standardIcon(frozen ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause);
  playButton_->setIcon(icon);
  // When the style has no icon, a Unicode play or pause sign is used as the text instead. With an
  // icon the text is cleared, so the button never shows both.
  playButton_->setText(icon.isNull() ? (frozen ? QStringLiteral("\u25B6") : QStringLiteral("\u23F8")) : QString());
  playButton_->setToolTip(frozen ? tr("Frozen: press to step one frame a second")
                                 : tr("Stepping one frame a second: press to freeze"));
}

void KalcastWindow::showSlider() {
  // Called after each open and after leaving the camera, so the range follows the current file.
  slider_->setRange(0, core_.stepper().frameCount());
  slider_->setValue(core_.stepper().position());
}

void KalcastWindow::fileOpen() {
  // The dialog starts at the current video's path, or at the working folder before any video was
  // opened.
  const QString start = core_.videoPath().empty() ? QDir::currentPath() : QString::fromStdString(core_.videoPath());
  const QString path = QFileDialog::getOpenFileName(this, tr("Open AVI (no sound)"), start,
                                                    tr("All Files (*);;MPG Files (*.mpg);;AVI Files (*.avi)"));
  if (path.isEmpty()) return;
  openVideoFile(path);
}

// Stops the camera preview and the stepping, and hides the camera buttons. The title takes the
// file name even when the open fails. The notice names only the file, while sourceError_ keeps the
// full path for command-line runs; a successful open clears any earlier notice.
void KalcastWindow::openVideoFile(const QString& path) {
  previewTimer_.stop();
  captureFlag_ = false;
  sourceButton_->hide();
  formatButton_->hide();
  setWindowTitle(QFileInfo(path).fileName());
  steppingTimer_.stop();
  std::string error;
  sourceError_.clear();
  if (!core_.openVideo(path.toStdString(), &error)) {
    report(tr("Cannot show %1: %2").arg(QFileInfo(path).fileName(), QString::fromStdString(error)));
    sourceError_ = tr("cannot open %1: %2").arg(path, QString::fromStdString(error));
  } else {
    notice_->setStatus(QString());
  }
  playButton_->show();
  slider_->show();
  showSlider();
  showPlayState();
  area_->update();
}

void KalcastWindow::toggleCrawl() {
  core_.crawl().toggle();
  // The check mark is taken from the crawl's own state rather than flipped, so it stays in step
  // when called from the constructor.
  crawlAction_->setChecked(core_.crawl().on());
}

void KalcastWindow::chooseOutput() {
  // With --output the signal is tied to the file, so no device dialog is offered.
  if (!options_.output.isEmpty()) {
    report(tr("The signal goes to the file %1").arg(options_.output));
    return;
  }
  OutputDeviceDialog dialog(QMediaDevices::audioOutputs(), device_, this);
  // Cancelling, or choosing no device, leaves the output as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.chosen().isNull()) return;
  QString error;
  if (!playOn(dialog.chosen(), &error)) report(tr("No sound output (%1): nothing is sent").arg(error));
}

// On failure the controller goes back to the previous device, the idle line shows the reason, and
// the view-only grabs start again. On success the device is kept, the start error and the
// permanent sound line are removed, and the view-only grabs stop.
bool KalcastWindow::playOn(const QAudioDevice& device, QString* error) {
  // Whatever was being sent stops (the transmitter released); the output
  // starts again on the new device as at the start.
  send_->setDevice(device);
  if (!send_->sendContinuously(error)) {
    send_->setDevice(device_);
    sending_->showIdle(error ? *error : QString());
    grabTimer_.start();
    return false;
  }
  device_ = device;
  outputError_.clear();
  grabTimer_.stop();
  delete soundStatus_;
  soundStatus_ = nullptr;
  showSending();
  return true;
}

void KalcastWindow::showSending() {
  // The signal goes to the file with --output. Otherwise it goes to the chosen device, or to the
  // default device when none was chosen.
  const QString where = !options_.output.isEmpty() ? options_.output
                        : device_.isNull()         ? QMediaDevices::defaultAudioOutput().description()
                                                   : device_.description();
  sending_->showSending(audio_.periodsHandedOver(), lastLevel_, where);
}

// The controls are swapped only when coming from the video. A failed camera start is reported, yet
// the preview timer still runs, repainting only when refreshCamera returns true.
void KalcastWindow::useCamera() {
  setWindowTitle(kCameraTitle);
  steppingTimer_.stop();
  if (!captureFlag_) {
    playButton_->hide();
    slider_->hide();
    sourceButton_->show();
    formatButton_->show();
    captureFlag_ = true;
  }
  std::string error;
  sourceError_.clear();
  if (!core_.startCamera(&error)) {
    report(tr("No camera: %1").arg(QString::fromStdString(error)));
    sourceError_ = tr("no camera: %1").arg(QString::fromStdString(error));
  }
  previewTimer_.start();
  area_->update();
}

void KalcastWindow::backToVideo() {
  captureFlag_ = false;
  previewTimer_.stop();
  // The window title is the file name, or kNoVideoTitle when no video was ever opened. Stepping
  // resumes only if the stepper was not frozen.
  setWindowTitle(core_.videoPath().empty() ? QString(kNoVideoTitle)
                                           : QFileInfo(QString::fromStdString(core_.videoPath())).fileName());
  core_.stopCamera();
  sourceButton_->hide();
  formatButton_->hide();
  playButton_->show();
  showPlayState();
  if (core_.stepper().frozen())
    steppingTimer_.stop();
  else
    steppingTimer_.start();
  slider_->show();
  showSlider();
  area_->update();
}

void KalcastWindow::togglePlay() {
  core_.stepper().togglePlay();
  showPlayState();
  if (core_.stepper().frozen())
    steppingTimer_.stop();
  else
    steppingTimer_.start();
}

// Runs each kStepMs while stepping: it advances one frame, shows it and moves the slider to match.
void KalcastWindow::stepFrame() {
  core_.stepper().step();
  core_.showPosition();
  slider_->setValue(core_.stepper().position());
  area_->update();
}

void KalcastWindow::sliderAction(int action) {
  // A move the stepper refuses redraws nothing.
  if (!core_.stepper().slide(scrollCodeOfAction(action), slider_->sliderPosition())) return;
  core_.showPosition();
  area_->update();
}

// A successful change clears an earlier "No camera" notice.
void KalcastWindow::changeCameraSettings(const CameraSettings& settings) {
  std::string error;
  if (!core_.setCameraSettings(settings, &error))
    report(tr("No camera: %1").arg(QString::fromStdString(error)));
  else
    notice_->setStatus(QString());
  area_->update();
}

void KalcastWindow::chooseVideoSource() {
  VideoSourceDialog dialog(core_.cameraSettings(), this);
  if (dialog.exec() == QDialog::Accepted) changeCameraSettings(dialog.settings());
}

void KalcastWindow::chooseVideoFormat() {
  VideoFormatDialog dialog(core_.cameraSettings(), this);
  if (dialog.exec() == QDialog::Accepted) changeCameraSettings(dialog.settings());
}

// One destination is chosen, in this order: none with --no-sound, the file with --output, a device
// named on the command line, and otherwise the default device. A named device is opened with 2 *
// kTxSamplesPerPicture as its last argument.
void KalcastWindow::startOutput() {
  QString error;
  bool ok;
  if (options_.noSound) {
    ok = false;
  } else if (!options_.output.isEmpty()) {
    ok = audio_.startFile(
        options_.output, options_.fast ? AudioOutput::Pacing::AsFastAsPossible : AudioOutput::Pacing::RealTime, &error);
  } else if (!options_.device.isEmpty()) {
    device_ = AudioOutput::findDevice(options_.device);
    ok = !device_.isNull() && audio_.startDevice(&error, device_, 2 * std::int64_t{kTxSamplesPerPicture});
    // When no device has that name, this message replaces any other error.
    if (device_.isNull()) error = tr("no sound output device named %1").arg(options_.device);
  } else {
    ok = audio_.startDevice(&error);
  }
  // The controller is given the device even when it is null, which means the default.
  send_->setDevice(device_);
  if (ok) {
    showSending();
    // Continuous sending with the period limit is started only for a device; a file is fed by
    // periodHandedOver alone.
    if (options_.output.isEmpty()) send_->continuousStarted(options_.periods);
    return;
  }
  // With --no-sound the error is empty, so outputError() is "" as promised when no output was
  // wanted.
  outputError_ = error;
  sending_->showIdle(options_.noSound ? tr("Started with --no-sound") : error);
  // Kept in view for good, apart from the passing notices about the sources.
  if (!options_.noSound) {
    // A permanent line, removed by playOn once a later output starts.
    soundStatus_ = new StatusLine;
    soundStatus_->setObjectName("soundStatus");
    soundStatus_->setStatus(tr("No sound output (%1): nothing is sent").arg(error));
    statusBar()->addWidget(soundStatus_, 1);
  }
  // Keep the view going as if pictures were sent, so the caption and the
  // outline show all the same.
  grabTimer_.start();
}

void KalcastWindow::previewGrab() {
  core_.grab();
  // View-only pictures are numbered 0, so they are never saved.
  afterGrab(0);
}

void KalcastWindow::afterGrab(std::int64_t number) {
  area_->update();
  // The missing-caption notice appears once, and again only after the file has been found in
  // between.
  if (!core_.captionFileFound() && core_.crawl().on()) {
    if (!captionReported_)
      report(tr("No caption file %1 in %2: the caption is empty").arg("TESTPATT.INI", QDir::currentPath()));
    captionReported_ = true;
  } else if (core_.captionFileFound()) {
    captionReported_ = false;
  }
  if (number > 0 && !options_.saveGrabs.isEmpty()) {
    // Grabs are padded to four digits, so period 1 is saved as grab-0001.png.
    const QString path = QDir(options_.saveGrabs).filePath(QString("grab-%1.png").arg(number, 4, 10, QChar('0')));
    const QString error = saveGrab(core_.lastGrabRegion(), path);
    // Said once until a grab is saved again, not at every grab.
    if (!error.isEmpty() && !grabSaveFailed_) report(error);
    grabSaveFailed_ = !error.isEmpty();
  }
}

// The PNG is encoded in memory first, so a failed encode writes nothing. AtomicOutput replaces the
// file whole on commit, and its failure comes back as text rather than an exception.
QString KalcastWindow::saveGrab(const QImage& image, const QString& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return tr("Cannot save the grab %1").arg(path);
  try {
    AtomicOutput out(path.toStdString());
    out.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    out.commit();
  } catch (const OutputFileError& e) {
    return tr("Cannot save the grab %1: %2").arg(path, QString::fromUtf8(e.what()));
  }
  return {};
}

void KalcastWindow::periodHandedOver() {
  // Signals that arrive after finish was asked for are ignored.
  if (closing_) return;
  // When the send controller makes the periods, it handles the hand-over itself.
  if (send_->makesPeriods()) {
    send_->periodHandedOver();
    return;
  }
  const std::int64_t handed = audio_.periodsHandedOver();
  // With --periods 5: periods are made when handed is 1, 2 and 3, none when it is 4, and at 5 the
  // output is finished. Each grab is saved under the handed number, so the files are 1 to 3.
  if (options_.periods > 0 && handed >= options_.periods) {
    closing_ = true;
    audio_.finish();
    return;
  }
  // Each period handed over has one queued behind it; make the one after
  // that, unless it would go beyond the periods asked for.
  if (options_.periods > 0 && handed + 2 > options_.periods) return;
  const PicturePeriod period = core_.makePeriod();
  // The level is measured before queueing, so showSending shows the period just queued.
  lastLevel_ = measureOutputLevel(period);
  audio_.queuePeriod(period);
  showSending();
  afterGrab(handed);
  send_->periodHandedOver();
}

// closing_ makes sure finish is asked for only once, whether by this method or by
// periodHandedOver.
void KalcastWindow::closeEvent(QCloseEvent* event) {
  send_->release();
  steppingTimer_.stop();
  previewTimer_.stop();
  grabTimer_.stop();
  if (!closing_ && audio_.running()) {
    closing_ = true;
    audio_.finish();
  }
  event->accept();
}

void KalcastWindow::setUpSending() {
  // The maker makes the period, then runs afterGrab with the controller's number, so
  // controller-made periods get the caption notice and the saved grabs too.
  send_ = new SendController(
      audio_,
      [this](std::int64_t number) {
        const PicturePeriod period = core_.makePeriod();
        afterGrab(number);
        return period;
      },
      this);
  sendPanel_ = new SendPanel(*send_, this);
  statusBar()->addPermanentWidget(sendPanel_);
  sendPanel_->setSendingAvailable(options_.output.isEmpty());
  connect(sendPanel_, &SendPanel::message, this, &KalcastWindow::report);
  // Between transmissions the view goes on as if pictures were sent.
  connect(send_, &SendController::started, this, [this] { grabTimer_.stop(); });
  connect(send_, &SendController::stopped, this, [this] {
    // While closing, a stop does not restart the view-only grabs.
    if (!closing_) grabTimer_.start();
  });
  if (!options_.key) return;
  sendPanel_->setKeyMethod(options_.key);
  KeyTiming timing;
  timing.leadMs = options_.keyLeadMs;
  timing.tailMs = options_.tailMs;
  // The reason is kept for keyingError() and also shown in the status line.
  if (!send_->setKey(*options_.key, timing, &keyingError_)) report(tr("Not keyed: %1").arg(keyingError_));
}

}  // namespace kal
