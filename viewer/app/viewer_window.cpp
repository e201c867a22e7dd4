/*
 * Builds the viewer's main window around core_, which holds the playback state. User actions
 * become calls on core_, after which labels, sliders and the status line are refreshed from it. A
 * QTimer calls tick at the core's period: the core advances, draw renders the decoder's display at
 * Small or Large size and paints it at once, and only then does the clipboard copier grab the
 * screen corner. Slider signals reach sliderMoved only from the user, because every programmatic
 * change runs under a QSignalBlocker.
 */
#include "viewer/app/viewer_window.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>

#include "viewer/app/export_files.h"
#include "viewer/app/viewer_canvas.h"
#include "viewer/app/picture_dialog.h"
#include "viewer/app/viewer_geometry.h"
#include "viewer/decode/view_pictures.h"

namespace kal {
namespace {

// Where the Small drawing lands: 288 x 110 at client pixel (48, 79).
constexpr int kSmallLeft = 48;
constexpr int kSmallTop = 79;
// "Small" blacks this much of the picture area, the rest of a Large picture stays.
constexpr int kSmallBlackoutWidth = 384;

const char* const kHelpText =
    "1. Load any 49*48 8 bits/pixel file.\n"
    "\n"
    "2. Set Replay Speed to 1 FPS.\n"
    "\n"
    "3. Drag Kalshow dialog box\n"
    "    up to upper left corner of screen.\n"
    "    Drag by blue header\n"
    "    of dialog box.  And that's it!\n"
    "\n"
    "The displayed images are replicated\n"
    "on the Clipboard.\n"
    "\n"
    "NOTE: KAL-TV playback images can be\n"
    "transferred, via the Clipboard, to other\n"
    "(picture editing or mailing) programs\n"
    "for further processing.";

const char* const kAboutText =
    "49x48 pixel movie viewer\n"
    "\n"
    "Kalvox movie viewer, December 2026\n"
    "\n"
    "Clipboard version modifications\n"
    "\n"
    "Kalvox project, December 2026";

// A framed, sunken read-out placed in dialog units, used for the position and averaging labels.
QLabel* sunkenLabel(QWidget* parent, const QRect& units, Qt::Alignment align) {
  auto* label = new QLabel(parent);
  label->setGeometry(dialogUnits(units));
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setAlignment(align);
  return label;
}

// The constructor only wraps rgb's bytes with rows of width * 3 bytes (288 pixels wide gives 864),
// and copy() makes an image that owns its pixels, so it outlives the vector.
QImage rgbImage(const std::vector<std::uint8_t>& rgb, int width, int height) {
  return QImage(rgb.data(), width, height, width * 3, QImage::Format_RGB888).copy();
}

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("MovieViewer (Clipboard Version)");
  setWindowIcon(viewerIcon());
  setFont(dialogFont());
  buildControls();
  buildMenu();
  // The client area is 258 x 172 dialog units (about 387 x 280 pixels at 1.5 and 1.625 per unit),
  // and the menu bar's height is added because the bar sits above the central widget.
  resize(dialogUnits(QSize(258, 172)) + QSize(0, menuBar()->sizeHint().height()));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The window is centred on the primary screen's free area; without a screen it stays where Qt
    // placed it.
    move(screen->availableGeometry().center() - rect().center());
  }
  averagingLabel_->setText(QString::fromStdString(averagingLabelText(core_.averaging())));
  positionLabel_->setText(QString::fromStdString(positionLabelText(core_.position())));
  // Only the interval is set here; no ticks arrive until startTicking or chooseSpeed starts the
  // timer.
  timer_.setInterval(core_.timerPeriodMs());
  connect(&timer_, &QTimer::timeout, this, &ViewerWindow::tick);
}

void ViewerWindow::startTicking() { timer_.start(core_.timerPeriodMs()); }

ViewerWindow::~ViewerWindow() {
  // The Picture dialogs are top-level windows of their own; they end with the viewer.
  for (const QPointer<PictureDialog>& dialog : pictureDialogs_) delete dialog.data();
}

void ViewerWindow::buildControls() {
  auto* client = new QWidget(this);
  setCentralWidget(client);
  picture_ = new ViewerCanvas(client);
  picture_->move(0, 0);

  playButton_ = new QPushButton(client);
  playButton_->setObjectName("playPause");
  playButton_->setGeometry(dialogUnits(QRect(0, 120, 20, 15)));
  playButton_->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
  playButton_->setToolTip("Pause");
  connect(playButton_, &QPushButton::clicked, this, &ViewerWindow::togglePlay);

  positionLabel_ = sunkenLabel(client, QRect(20, 120, 27, 15), Qt::AlignCenter);
  positionLabel_->setObjectName("position");

  positionSlider_ = new QSlider(Qt::Horizontal, client);
  positionSlider_->setObjectName("positionSlider");
  // The sliders are placed in pixels, not dialog units.
  positionSlider_->setGeometry(71, 195, 315, 24);
  positionSlider_->setTickPosition(QSlider::NoTicks);
  setPositionRange();

  statusLabel_ = new StatusLine(client);
  statusLabel_->setGeometry(dialogUnits(QRect(0, 135, 257, 10)));
  statusLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusLabel_->setObjectName("status");
  averagingLabel_ = sunkenLabel(client, QRect(0, 145, 71, 15), Qt::AlignLeft | Qt::AlignVCenter);
  averagingLabel_->setObjectName("averaging");

  averagingSlider_ = new QSlider(Qt::Horizontal, client);
  averagingSlider_->setObjectName("averagingSlider");
  averagingSlider_->setGeometry(106, 235, 280, 25);
  averagingSlider_->setTickPosition(QSlider::NoTicks);
  averagingSlider_->setRange(kMinAveraging, kMaxAveraging);

  // Programmatic moves are made under a signal blocker, so these see only the user.
  connect(positionSlider_, &QSlider::valueChanged, this, [this](int v) { sliderMoved(PlaybackSlider::Position, v); });
  connect(averagingSlider_, &QSlider::valueChanged, this, [this](int v) { sliderMoved(PlaybackSlider::Averaging, v); });
}

void ViewerWindow::buildMenu() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu("&File");
  file->addAction("Open", this, &ViewerWindow::openFile)->setObjectName("open");
  file->addAction("Export picture...", this, &ViewerWindow::askExportPicture)->setObjectName("exportPicture");
  file->addAction("Export movie...", this, &ViewerWindow::askExportMovie)->setObjectName("exportMovie");
  file->addSeparator();
  file->addAction("Exit", this, &QWidget::close)->setObjectName("exit");

  QMenu* size = bar->addMenu("&Screen Size");
  size->addAction("Small", this, &ViewerWindow::chooseSmall)->setObjectName("small");
  size->addSeparator();
  size->addAction("Large", this, &ViewerWindow::chooseLarge)->setObjectName("large");

  QMenu* speed = bar->addMenu("&Replay speed");
  speed->addAction("3fps", this, [this] { chooseSpeed(ReplaySpeed::ThreeFps); })->setObjectName("3fps");
  speed->addSeparator();
  speed->addAction("10fps", this, [this] { chooseSpeed(ReplaySpeed::TenFps); })->setObjectName("10fps");
  speed->addSeparator();
  speed->addAction("1fps", this, [this] { chooseSpeed(ReplaySpeed::OneFps); })->setObjectName("1fps");

  bar->addAction("&Picture Adjust", this, [this] { openPictureDialog(); })->setObjectName("pictureAdjust");

  QMenu* help = bar->addMenu("&Help");
  help->addAction("Help", this, &ViewerWindow::showHelp)->setObjectName("help");
  help->addSeparator();
  help->addAction("About", this, &ViewerWindow::showAbout)->setObjectName("about");
}

QString ViewerWindow::chooseFile() {
  QFileDialog dialog(this, "Open File", QDir::currentPath(), QString("%1 (*.49);;All Files (*)").arg(kMovieFilterName));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix(kMovieSuffix);
  // An empty result means the dialog was cancelled, and every caller treats it as nothing to do.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void ViewerWindow::askForFirstFile() {
  // The window is emptied before the dialog opens, so cancelling leaves a viewer with no movie.
  startWithoutFile();
  const QString path = chooseFile();
  if (path.isEmpty()) return;
  const QString error = loadFile(path);
  if (!error.isEmpty()) QMessageBox::warning(this, "Open File", error);
}

void ViewerWindow::startWithoutFile() {
  core_.loadNothing();
  setPositionRange();
  showStatus();
  positionLabel_->setText(QString::fromStdString(positionLabelText(core_.position())));
}

QString ViewerWindow::loadFile(const QString& path) {
  MovieReadResult read = readMovieFile(path.toStdString());
  // On a read failure core_ is left untouched, and the previous movie, if any, stays loaded.
  if (!read.ok) return QString::fromStdString(read.error);
  core_.loadMovie(path.toStdString(), std::move(read.movie));
  showStatus();
  // The range is set after loadMovie, so it follows the new movie's position count.
  setPositionRange();
  return {};
}

void ViewerWindow::openFile() {
  const QString path = chooseFile();
  if (path.isEmpty()) return;
  const QString error = loadFile(path);
  if (!error.isEmpty()) QMessageBox::warning(this, "Open File", error);
}

void ViewerWindow::setPositionRange() {
  const QSignalBlocker block(positionSlider_);
  // std::max keeps the range valid if the count is negative; -1 gives 0..0.
  positionSlider_->setRange(0, std::max(0, core_.positionCount()));
}

void ViewerWindow::showStatus() {
  const QString text = QString::fromStdString(core_.statusText());
  statusLabel_->setStatus(text);
}

void ViewerWindow::tick() {
  core_.tick();
  draw();
  // copy returns true only for the first failure, so this message is set once and later failures
  // stay silent.
  if (clipboard_.copy(this)) {
    const QString text = "The clipboard cannot be set: replayed pictures are not copied";
    statusLabel_->setStatus(text);
  }
  {
    // Blocked so that following the playback position is not fed back to core_ as a user move.
    const QSignalBlocker block(positionSlider_);
    positionSlider_->setValue(core_.position());
  }
  positionLabel_->setText(QString::fromStdString(positionLabelText(core_.position())));
}

void ViewerWindow::draw() {
  const std::vector<std::uint8_t>& display = core_.decoder().display();
  // Small draws at (48, 79) over the blacked area, while Large draws from the canvas origin.
  if (core_.screenSize() == kSmallScreen) {
    shown_ = rgbImage(smallViewPicture(display), kSmallPictureWidth, kSmallPictureHeight);
    picture_->drawImage(kSmallLeft, kSmallTop, shown_);
  } else {
    shown_ = rgbImage(largeViewPicture(display), kLargePictureWidth, kLargePictureHeight);
    picture_->drawImage(0, 0, shown_);
  }
  // Painted at once so that the screen grab that follows sees this tick's picture.
  picture_->showNow();
}

void ViewerWindow::chooseSpeed(ReplaySpeed speed) {
  core_.chooseSpeed(speed);
  // start restarts the countdown with the new period, and it also starts a timer that was not yet
  // running.
  timer_.start(core_.timerPeriodMs());
  showStatus();
}

void ViewerWindow::chooseSmall() {
  core_.setScreenSize(kSmallScreen);
  picture_->fill(QRect(0, 0, kSmallBlackoutWidth, ViewerCanvas::kHeight), Qt::black);
  // update schedules a repaint instead of painting now, because no screen grab follows here.
  picture_->update();
}

void ViewerWindow::chooseLarge() {
  core_.setScreenSize(kLargeScreen);
  // The window grows to hold the whole Large picture.
  if (width() < ViewerCanvas::kWidth) resize(ViewerCanvas::kWidth, height());
}

// Canonical paths make links and relative names to the same file match. canonicalFilePath is empty
// for a file that does not exist, so a new export name never matches the movie.
bool ViewerWindow::isTheMovieFile(const QString& path) const {
  if (!core_.fileLoaded()) return false;
  const QString movie = QFileInfo(QString::fromStdString(core_.fileName())).canonicalFilePath();
  return !movie.isEmpty() && QFileInfo(path).canonicalFilePath() == movie;
}

QString ViewerWindow::exportPicture(const QString& path) {
  // shown_ stays null until the first draw.
  if (shown_.isNull()) return "no picture has been shown yet";
  if (isTheMovieFile(path)) return path + " is the movie file being shown; it is left alone";
  return savePicture(shown_, path);
}

QString ViewerWindow::exportMovie(const QString& path) {
  if (isTheMovieFile(path)) return path + " is the movie file being shown; it is left alone";
  MovieExportSettings settings;
  settings.averaging = core_.averaging();
  settings.brightness = core_.picture().brightness;
  settings.contrast = core_.picture().contrast;
  settings.large = core_.screenSize() == kLargeScreen;
  // The frame duration is the timer period, so the export runs at the chosen replay speed.
  settings.frameMs = core_.timerPeriodMs();
  return exportMovieWithProgress(this, core_.movie(), settings, path);
}

void ViewerWindow::reportExport(const QString& error, const QString& done) {
  if (!error.isEmpty()) {
    QMessageBox::warning(this, "Export", error);
    return;
  }
  statusLabel_->setStatus(done);
}

void ViewerWindow::askExportPicture() {
  const QString path = QFileDialog::getSaveFileName(this, "Export picture", QDir::currentPath(), kPictureExportFilter);
  if (path.isEmpty()) return;
  reportExport(exportPicture(path), "Picture exported to " + path);
}

void ViewerWindow::askExportMovie() {
  QString filter;
  QString path = QFileDialog::getSaveFileName(this, "Export movie", QDir::currentPath(), kMovieExportFilter, &filter);
  if (path.isEmpty()) return;
  // A name without an extension takes the chosen kind's.
  if (QFileInfo(path).suffix().isEmpty()) {
    const int star = filter.indexOf("*.");
    // The extension runs from the first "*." to the next space or ")". "MP4 video, H.264 (*.mp4)"
    // gives ".mp4", and "Animated PNG (*.apng *.png)" gives ".apng".
    if (star >= 0) path += filter.mid(star + 1, filter.indexOf(QRegularExpression("[ )]"), star) - star - 1);
  }
  reportExport(exportMovie(path), "Movie exported to " + path);
}

PictureDialog* ViewerWindow::openPictureDialog() {
  auto* dialog = new PictureDialog(core_.picture());
  // Closed dialogs have left null pointers, and these are dropped before appending so the list
  // does not keep growing.
  pictureDialogs_.removeAll(nullptr);
  pictureDialogs_.append(dialog);
  dialog->show();
  return dialog;
}

void ViewerWindow::showHelp() { QMessageBox::information(this, "HELP notes", kHelpText); }

void ViewerWindow::showAbout() { QMessageBox::information(this, "Movie Viewer", kAboutText); }

void ViewerWindow::sliderMoved(PlaybackSlider slider, int value) {
  // The position label shows the value core_ returns for this move, not the raw slider value.
  const int shown = core_.moveSlider(slider, value);
  positionLabel_->setText(QString::fromStdString(positionLabelText(shown)));
  averagingLabel_->setText(QString::fromStdString(averagingLabelText(core_.averaging())));
  showStatus();
}

void ViewerWindow::togglePlay() {
  core_.togglePlay();
  const bool playing = core_.playState() == kPlaying;
  // The icon offers the other action: Pause while playing, Play while paused.
  playButton_->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  playButton_->setToolTip(playing ? "Pause" : "Play");
}

void ViewerWindow::exposed() {
  // The uncovered picture area is blacked in the Small size and left to the
  // next tick in the Large size; the picture returns with the next tick.
  if (core_.screenSize() == kSmallScreen) {
    // The whole canvas width is blacked here, unlike chooseSmall's 384 pixels.
    picture_->fill(QRect(0, 0, ViewerCanvas::kWidth, ViewerCanvas::kHeight), Qt::black);
  } else {
    // In Large size the area takes the window's background colour until the next tick draws over
    // it.
    picture_->fill(QRect(0, 0, ViewerCanvas::kWidth, ViewerCanvas::kHeight), palette().color(QPalette::Window));
  }
  averagingLabel_->setText(QString::fromStdString(averagingLabelText(core_.averaging())));
}

void ViewerWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The base handler runs first, then the canvas and averaging label are brought back for the
  // newly shown window.
  exposed();
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Every resize, including chooseLarge's growth, clears the picture area through exposed.
  exposed();
}

}  // namespace kal
