#include "transmitter/app/kalcast_window.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>

#include "platform/dialogs/dialog_font_units.h"
#include "platform/dialogs/slider_scroll.h"
#include "platform/dialogs/status_line.h"
#include "platform/files/atomic_output.h"
#include "transmitter/app/camera_dialogs.h"

namespace kal {

namespace {

const char* const kStartTitle = "Colour TV TX (Kalvox)";
// The caption when the window goes back to the video before any video file was
// chosen: the program's fixed caption for that state, kept letter for letter
// (it is not a file name; once a file is chosen its name is shown instead).
const char* const kNoVideoTitle = "VAD-ur-URIR";
const char* const kCameraTitle = "Live video";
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
  PictureAreaView(const TransmitterCore& core, QWidget* parent) : QWidget(parent), core_(core) {
    setFixedSize(kPictureAreaWidth, kPictureAreaHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, core_.pictureArea());
  }

 private:
  const TransmitterCore& core_;
};

KalcastWindow::KalcastWindow(const KalcastOptions& options, QWidget* parent)
    : QMainWindow(parent), options_(options) {
  setWindowTitle(kStartTitle);
  setWindowIcon(programIcon());

  auto* client = new QWidget(this);
  client->setFixedSize(kClientSize);
  setCentralWidget(client);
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
  slider_->setRange(0, 0);
  connect(slider_, &QSlider::actionTriggered, this, &KalcastWindow::sliderAction);

  sourceButton_ = new QPushButton(tr("Video &source"), client);
  sourceButton_->setObjectName("videoSource");
  sourceButton_->setGeometry(dialogRect(kSourceButtonUnits, kEightPointBaseUnits));
  sourceButton_->hide();
  connect(sourceButton_, &QPushButton::clicked, this, &KalcastWindow::chooseVideoSource);
  formatButton_ = new QPushButton(tr("Video &format"), client);
  formatButton_->setObjectName("videoFormat");
  formatButton_->setGeometry(dialogRect(kFormatButtonUnits, kEightPointBaseUnits));
  formatButton_->hide();
  connect(formatButton_, &QPushButton::clicked, this, &KalcastWindow::chooseVideoFormat);

  buildMenu();
  statusBar()->setSizeGripEnabled(false);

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
  grabTimer_.setInterval(kPeriodMs);
  connect(&grabTimer_, &QTimer::timeout, this, &KalcastWindow::previewGrab);

  // Start values, then whatever the command line asks for.
  CameraSettings camera;
  const QString cameraInput =
      options_.cameraInput.isEmpty() ? qEnvironmentVariable("KALCAST_CAMERA") : options_.cameraInput;
  if (CameraSettings::parse(cameraInput.toStdString(), camera)) {
    std::string ignored;
    core_.setCameraSettings(camera, &ignored);
  }
  showPlayState();
  showSlider();
  if (!options_.video.isEmpty()) openVideoFile(options_.video);
  if (options_.play) togglePlay();
  if (options_.camera) useCamera();
  if (options_.crawl) toggleCrawl();

  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  connect(&audio_, &AudioOutput::periodHandedOver, this, &KalcastWindow::periodHandedOver);
  connect(&audio_, &AudioOutput::failed, this, &KalcastWindow::report);
  connect(&audio_, &AudioOutput::resumed, this, &KalcastWindow::report);
  connect(&audio_, &AudioOutput::finished, this, [this](const QString& error) {
    if (!error.isEmpty()) report(tr("Sound output stopped: %1").arg(error));
    grabTimer_.stop();
    emit outputFinished(error);
  });
  startOutput();
}

KalcastWindow::~KalcastWindow() = default;

void KalcastWindow::buildMenu() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* open = file->addAction(tr("Open"), this, &KalcastWindow::fileOpen);
  open->setObjectName("open");
  file->addSeparator();
  crawlAction_ = file->addAction(tr("Crawl on/off"), this, &KalcastWindow::toggleCrawl);
  crawlAction_->setObjectName("crawl");
  crawlAction_->setCheckable(true);
  file->addSeparator();
  QAction* exit = file->addAction(tr("Exit"), this, &QWidget::close);
  exit->setObjectName("exit");
  QAction* output = menuBar()->addAction(tr("&Output"), this, &KalcastWindow::openMixer);
  output->setObjectName("output");
  QAction* camera = menuBar()->addAction(tr("&Camera"), this, &KalcastWindow::useCamera);
  camera->setObjectName("camera");
  QAction* avi = menuBar()->addAction(tr("&AVI"), this, &KalcastWindow::backToVideo);
  avi->setObjectName("avi");
}

void KalcastWindow::report(const QString& message) {
  statusBar()->showMessage(message);
  statusBar()->setToolTip(message);  // the window is narrow: the whole text on hover
}

void KalcastWindow::showPlayState() {
  const bool frozen = core_.stepper().frozen();
  // Frozen shows the pause symbol, stepping the play symbol.
  const QIcon icon = style()->standardIcon(frozen ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay);
  playButton_->setIcon(icon);
  playButton_->setText(icon.isNull() ? (frozen ? QStringLiteral("\u23F8") : QStringLiteral("\u25B6")) : QString());
  playButton_->setToolTip(frozen ? tr("Frozen: press to step one frame a second")
                                 : tr("Stepping one frame a second: press to freeze"));
}

void KalcastWindow::showSlider() {
  slider_->setRange(0, core_.stepper().frameCount());
  slider_->setValue(core_.stepper().position());
}

void KalcastWindow::fileOpen() {
  const QString start = core_.videoPath().empty() ? QDir::currentPath() : QString::fromStdString(core_.videoPath());
  const QString path = QFileDialog::getOpenFileName(this, tr("Open AVI (no sound)"), start,
                                                    tr("All Files (*);;MPG Files (*.mpg);;AVI Files (*.avi)"));
  if (path.isEmpty()) return;
  openVideoFile(path);
}

void KalcastWindow::openVideoFile(const QString& path) {
  previewTimer_.stop();
  captureFlag_ = false;
  sourceButton_->hide();
  formatButton_->hide();
  setWindowTitle(QFileInfo(path).fileName());
  steppingTimer_.stop();
  std::string error;
  if (!core_.openVideo(path.toStdString(), &error))
    report(tr("Cannot show %1: %2").arg(QFileInfo(path).fileName(), QString::fromStdString(error)));
  else
    statusBar()->clearMessage();
  playButton_->show();
  slider_->show();
  showSlider();
  showPlayState();
  area_->update();
}

void KalcastWindow::toggleCrawl() {
  core_.crawl().toggle();
  crawlAction_->setChecked(core_.crawl().on());
}

void KalcastWindow::openMixer() {
  // The mixer's playback tab, where this program's stream level is set.
  const QString mixer = QStandardPaths::findExecutable("pavucontrol");
  if (!mixer.isEmpty()) QProcess::startDetached(mixer, {"--tab=1"});
}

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
  if (!core_.startCamera(&error))
    report(tr("No camera: %1").arg(QString::fromStdString(error)));
  previewTimer_.start();
  area_->update();
}

void KalcastWindow::backToVideo() {
  captureFlag_ = false;
  previewTimer_.stop();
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

void KalcastWindow::stepFrame() {
  core_.stepper().step();
  core_.showPosition();
  slider_->setValue(core_.stepper().position());
  area_->update();
}

void KalcastWindow::sliderAction(int action) {
  if (!core_.stepper().slide(scrollCodeOfAction(action), slider_->sliderPosition())) return;
  core_.showPosition();
  area_->update();
}

void KalcastWindow::changeCameraSettings(const CameraSettings& settings) {
  std::string error;
  if (!core_.setCameraSettings(settings, &error))
    report(tr("No camera: %1").arg(QString::fromStdString(error)));
  else
    statusBar()->clearMessage();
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

void KalcastWindow::startOutput() {
  QString error;
  bool ok;
  if (options_.noSound) {
    ok = false;
  } else if (!options_.output.isEmpty()) {
    ok = audio_.startFile(options_.output,
                          options_.fast ? AudioOutput::Pacing::AsFastAsPossible : AudioOutput::Pacing::RealTime,
                          &error);
  } else {
    ok = audio_.startDevice(&error);
  }
  if (ok) return;
  outputError_ = error;
  // Kept in view for good, apart from the passing notices about the sources.
  if (!options_.noSound) {
    auto* label = new StatusLine;
    label->setObjectName("soundStatus");
    label->setStatus(tr("No sound output (%1): nothing is sent").arg(error));
    statusBar()->addWidget(label, 1);
  }
  // Keep the view going as if pictures were sent, so the caption and the
  // outline show all the same.
  grabTimer_.start();
}

void KalcastWindow::previewGrab() {
  core_.grab();
  afterGrab(0);
}

void KalcastWindow::afterGrab(std::int64_t number) {
  area_->update();
  if (!core_.captionFileFound() && core_.crawl().on()) {
    if (!captionReported_)
      report(tr("No caption file %1 in %2: the caption is empty").arg("TESTPATT.INI", QDir::currentPath()));
    captionReported_ = true;
  } else if (core_.captionFileFound()) {
    captionReported_ = false;
  }
  if (number > 0 && !options_.saveGrabs.isEmpty()) {
    const QString path = QDir(options_.saveGrabs).filePath(QString("grab-%1.png").arg(number, 4, 10, QChar('0')));
    const QString error = saveGrab(core_.lastGrabRegion(), path);
    // Said once until a grab is saved again, not at every grab.
    if (!error.isEmpty() && !grabSaveFailed_) report(error);
    grabSaveFailed_ = !error.isEmpty();
  }
}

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
  if (closing_) return;
  const std::int64_t handed = audio_.periodsHandedOver();
  if (options_.periods > 0 && handed >= options_.periods) {
    closing_ = true;
    audio_.finish();
    return;
  }
  // Each period handed over has one queued behind it; make the one after
  // that, unless it would go beyond the periods asked for.
  if (options_.periods > 0 && handed + 2 > options_.periods) return;
  audio_.queuePeriod(core_.makePeriod());
  afterGrab(handed);
}

void KalcastWindow::closeEvent(QCloseEvent* event) {
  steppingTimer_.stop();
  previewTimer_.stop();
  grabTimer_.stop();
  if (!closing_ && audio_.running()) {
    closing_ = true;
    audio_.finish();
  }
  event->accept();
}

}  // namespace kal
