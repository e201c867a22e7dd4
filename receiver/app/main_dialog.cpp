/*
 * The receiver's main window: it lays its controls out from a table in dialog units, sends
 * buttons, check boxes, sliders and menu items into one settings record, and passes each block of
 * sound from live capture or file playback through the receiver chain to the picture area and the
 * movie recorder. Both sources deliver blocks to processBlock, which applies the current settings,
 * lets the optional station panel shift the channel, shows the picture and refreshes the recorder
 * controls. Write failures all pass through reportWriteFailure, which marks the frame count label
 * and the status line and shows at most one warning box until the next file opens. Open message
 * boxes are held as guarded pointers, so closing or destroying the window closes or deletes them.
 */
#include "receiver/app/main_dialog.h"

#include <QAction>
#include <QAudioDevice>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QtMath>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdio>

#include "formats/movie_frame.h"
#include "formats/picture_signal.h"
#include "platform/audio_in/audio_capture.h"
#include "platform/audio_in/file_playback.h"
#include "platform/dialogs/dialog_font_units.h"
#include "platform/dialogs/slider_scroll.h"
#include "platform/dialogs/status_line.h"
#include "receiver/app/control_ids.h"
#include "receiver/app/recorder_controls.h"
#include "receiver/app/dialog_layout.h"
#include "receiver/app/double_click_watch.h"
#include "receiver/app/help_texts.h"
#include "receiver/app/received_picture_area.h"
#include "receiver/app/station_panel.h"
#include "receiver/picture/receiver_chain.h"
#include "receiver/picture/receiver_image.h"

namespace kal {

namespace {

// Appended to the frames-saved label: reportWriteFailure checks endsWith so repeated failures add
// it once, and refreshRecorderControls adds it again whenever lastError_ is not empty.
constexpr const char* kWriteFailedNote = " - write failed";

// The dialog font: a sans-serif face at 11 pixels, whose base units (about 6 by
// 13 pixels) match the pixel places of the trackbars.
QFont dialogFont() {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

// The window icon: coloured carrier stripes on black.
QIcon makeIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::black);
  QPainter painter(&pixmap);
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
  // Each stripe sits 7 pixels right, 3 lower and 3 shorter than the one before, so all end at y
  // 28. For i = 3, the white stripe starts at x 24, y 13, and is 5 wide and 15 tall.
  for (int i = 0; i < 4; ++i) painter.fillRect(3 + i * 7, 4 + i * 3, 5, 24 - i * 3, colours[i]);
  return QIcon(pixmap);
}

}  // namespace

// The flags make a normal top-level window with title, system menu, minimise, maximise and close
// buttons; the receiver chain is owned here for the window's lifetime.
MainDialog::MainDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      chain_(std::make_unique<ReceiverChain>()) {
  setWindowTitle(QString::fromUtf8(kDialogCaption));
  setWindowIcon(makeIcon());
  setFont(dialogFont());
  setSizeGripEnabled(false);
  // The controls come before setStartState and the double-click watches below, which look them up
  // by id in controls_; the font must already be set, since their places are scaled by it.
  buildControls();
  buildMenu();

  status_ = new QStatusBar(this);
  status_->setSizeGripEnabled(false);
  // The Input button stays at the right end of the status bar; the status line takes the remaining
  // width through its stretch of 1.
  auto* inputButton = new QToolButton(status_);
  inputButton->setText(tr("Input..."));
  inputButton->setToolTip(tr("Choose the sound input device"));
  connect(inputButton, &QToolButton::clicked, this, &MainDialog::chooseDevice);
  status_->addPermanentWidget(inputButton);
  statusLine_ = new StatusLine(status_);
  statusLine_->setObjectName("status");
  status_->addWidget(statusLine_, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The menu bar spans the top; body_ holds client_ now, and enableStation later adds the station
  // panel to its right.
  layout->setMenuBar(menuBar_);
  body_ = new QHBoxLayout;
  body_->setSpacing(0);
  body_->addWidget(client_, 0, Qt::AlignLeft | Qt::AlignTop);
  layout->addLayout(body_);
  // The stretch keeps the fixed-size client area at the top and the status bar at the bottom when
  // the window is taller.
  layout->addStretch(1);
  layout->addWidget(status_);

  // Both sources deliver blocks of kCaptureSamples at kRxSampleRate to processBlock. The station
  // panel's raw samples come from capture through samplesArrived and, for files, from the same
  // blockReady, connected first so each block reaches inputSamples before processBlock.
  capture_ = new AudioCapture(kRxSampleRate, kCaptureSamples, this);
  connect(capture_, &AudioCapture::blockReady, this, &MainDialog::processBlock);
  connect(capture_, &AudioCapture::failed, this, &MainDialog::setStatus);
  connect(capture_, &AudioCapture::resumed, this, &MainDialog::setStatus);
  playback_ = new FilePlayback(kRxSampleRate, kCaptureSamples, this);
  connect(playback_, &FilePlayback::blockReady, this, &MainDialog::inputSamples);
  connect(playback_, &FilePlayback::blockReady, this, &MainDialog::processBlock);
  connect(capture_, &AudioCapture::samplesArrived, this, &MainDialog::inputSamples);

  // setValue on the sliders emits neither sliderMoved nor actionTriggered, so setting the start
  // positions does not pass through trackbar.
  setStartState();

  // A double click on the Hz label puts both tune sliders back to 0 Hz; on a
  // slider's caption, that slider.
  new DoubleClickWatch(control(kIdTuneLabel), [this] { resetTuning({kIdCoarseTune, kIdFineTune}); });
  new DoubleClickWatch(control(kIdCoarseTuneCaption), [this] { resetTuning({kIdCoarseTune}); });
  new DoubleClickWatch(control(kIdFineTuneCaption), [this] { resetTuning({kIdFineTune}); });
  control(kIdTuneLabel)->setToolTip(tr("Double click: back to 0 Hz"));
}

MainDialog::~MainDialog() {
  // A box that closed has deleted itself and reads as null here, and deleting null does nothing.
  // The information boxes have no parent, so without this they would outlive the window.
  for (const QPointer<QMessageBox>& box : boxes_) delete box.data();
}

void MainDialog::buildControls() {
  // Places in kDialogControls are in dialog units and become pixels through this font's base
  // units, so the layout follows the font set in the constructor.
  const DialogBaseUnits base = dialogBaseUnits(font());
  const Rect size = dialogUnitsToPixels(kDialogSizeUnits, base);
  client_ = new QWidget(this);
  client_->setFixedSize(size.width, size.height);
  // The picture area takes the client's top-left corner; the controls from the table are placed
  // over the rest of client_.
  picture_ = new ReceivedPictureArea(client_);
  picture_->move(0, 0);

  for (const ControlPlace& item : kDialogControls) {
    const QString caption = QString::fromUtf8(item.caption);
    QWidget* widget = nullptr;
    Rect place = item.place;
    switch (item.kind) {
      case ControlKind::PushButton: {
        auto* button = new QPushButton(caption, client_);
        // No auto-default, so Enter never presses a button; keyPressEvent also swallows Enter.
        button->setAutoDefault(false);
        connectButton(button, item.id);
        widget = button;
        place = dialogUnitsToPixels(place, base);
        break;
      }
      case ControlKind::Label: {
        auto* label = new QLabel(caption, client_);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
        widget = label;
        place = dialogUnitsToPixels(place, base);
        // Measured after conversion, in the dialog font; only a caption that does not fit switches
        // to the narrow face.
        if (label->sizeHint().width() > place.width) {
          // A caption wider than its place in this font: the narrow cut of the
          // face keeps it whole.
          QFont narrow = label->font();
          narrow.setFamily(QStringLiteral("Liberation Sans Narrow"));
          label->setFont(narrow);
        }
        break;
      }
      case ControlKind::CheckBox: {
        auto* box = new QCheckBox(caption, client_);
        // The box toggles its own mark; the setting is toggled by the command.
        connect(box, &QCheckBox::clicked, this, [this, id = item.id] { changeSetting(id); });
        widget = box;
        place = dialogUnitsToPixels(place, base);
        break;
      }
      // Trackbars keep their place from the table unconverted: those places are already pixels.
      case ControlKind::HorizontalTrackbar:
      case ControlKind::VerticalTrackbar: {
        const bool vertical = item.kind == ControlKind::VerticalTrackbar;
        auto* slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, client_);
        const TrackbarRange range = trackbarRange(item.id);
        slider->setRange(range.minimum, range.maximum);
        // A page click moves a fifth of the range: for a range of 0 to 100, 20 steps.
        slider->setPageStep((range.maximum - range.minimum) / 5);
        slider->setTickPosition(QSlider::NoTicks);
        if (vertical) {
          // Minimum at the top: the setting grows as the thumb moves up.
          slider->setInvertedAppearance(true);
          slider->setInvertedControls(true);
        }
        // Mid-range only until setStartState moves each slider to its default position.
        slider->setValue(range.maximum / 2);
        const int id = item.id;
        // Drags report ThumbTrack with each position; clicks and keys report the triggered
        // action's scroll code with the position the slider has already taken; release reports
        // ThumbPosition.
        connect(slider, &QSlider::sliderMoved, this,
                [this, id](int position) { trackbar(id, ScrollCode::ThumbTrack, position); });
        connect(slider, &QSlider::actionTriggered, this,
                [this, id, slider](int action) { trackbar(id, scrollCodeOfAction(action), slider->sliderPosition()); });
        connect(slider, &QSlider::sliderReleased, this,
                [this, id, slider] { trackbar(id, ScrollCode::ThumbPosition, slider->sliderPosition()); });
        widget = slider;
        break;
      }
    }
    widget->setGeometry(place.x, place.y, place.width, place.height);
    widget->setProperty("controlId", item.id);
    // Controls with kIdNone are placed but never looked up, so they are not kept.
    if (item.id != kIdNone) controls_.insert(item.id, widget);
    // Close file and Start save stay disabled until a recording opens; refreshRecorderControls
    // sets them after that.
    if (item.id == kIdCloseFile || item.id == kIdStartSave) widget->setEnabled(false);
  }
}

void MainDialog::connectButton(QPushButton* button, int id) {
  // Only these three buttons have handlers; a push button with any other id does nothing when
  // clicked.
  switch (id) {
    case kIdOpenFile: connect(button, &QPushButton::clicked, this, &MainDialog::openFileToSave); break;
    case kIdCloseFile: connect(button, &QPushButton::clicked, this, &MainDialog::closeRecording); break;
    case kIdStartSave: connect(button, &QPushButton::clicked, this, &MainDialog::toggleSaving); break;
    default: break;
  }
}

void MainDialog::buildMenu() {
  menuBar_ = new QMenuBar(this);
  // Every action added here is kept in actions_ under its id.
  auto add = [this](QMenu* menu, const char* text, int id, auto slot) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    connect(action, &QAction::triggered, this, slot);
    actions_.insert(id, action);
  };
  // The menu items that change a setting go through the control rules by id.
  auto setting = [this](int id) { return [this, id] { changeSetting(id); }; };
  QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
  add(file, "&Open", kIdOpenFile, [this] { openFileToSave(); });
  file->addSeparator();
  add(file, "&Exit", kIdExit, [this] { close(); });
  QMenu* size = menuBar_->addMenu(QStringLiteral("&Screen Size"));
  add(size, "Small", kIdSmall, setting(kIdSmall));
  size->addSeparator();
  add(size, "Large", kIdLarge, setting(kIdLarge));
  // Adjust input is an action placed straight on the menu bar, not a menu.
  QAction* adjust = menuBar_->addAction(QStringLiteral("&Adjust input"));
  connect(adjust, &QAction::triggered, this, &MainDialog::adjustInput);
  actions_.insert(kIdAdjustInput, adjust);
  QMenu* noise = menuBar_->addMenu(QStringLiteral("Noise filter"));
  add(noise, "Light filter", kIdLightFilter, setting(kIdLightFilter));
  noise->addSeparator();
  add(noise, "Medium filter", kIdMediumFilter, setting(kIdMediumFilter));
  noise->addSeparator();
  add(noise, "Heavy filter", kIdHeavyFilter, setting(kIdHeavyFilter));
  QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
  add(help, "&Help", kIdHelp, [this] { showHelp(); });
  // This item has no id and is not in actions_; its object name is what identifies it.
  help->addAction(QStringLiteral("Setting up on Linux"), this,
                  [this] { showInformation(kLinuxHelpTitle, linuxHelpText()); })
      ->setObjectName(QStringLiteral("linuxHelp"));
  help->addSeparator();
  add(help, "&About", kIdAbout, [this] { showAbout(); });
}

// Each slider goes to its position for default settings and is then applied as a ThumbTrack, so
// settings_ and the labels follow as if the thumb had been dragged there.
void MainDialog::resetTuning(std::initializer_list<int> sliders) {
  const ReceiverSettings start;
  for (int id : sliders) {
    const int position = trackbarPosition(start, id);
    static_cast<QSlider*>(control(id))->setValue(position);
    trackbar(id, ScrollCode::ThumbTrack, position);
  }
}

void MainDialog::setStartState() {
  settings_ = ReceiverSettings{};
  static_cast<QCheckBox*>(control(kIdHalfPixel))->setChecked(true);
  static_cast<QCheckBox*>(control(kIdHorizontalFilter))->setChecked(false);
  static_cast<QCheckBox*>(control(kIdVerticalInterpolation))->setChecked(false);
  static_cast<QCheckBox*>(control(kIdNoiseFilter))->setChecked(false);
  // The noise filter caption depends on the strength chosen in the Noise filter menu.
  static_cast<QCheckBox*>(control(kIdNoiseFilter))
      ->setText(QString::fromUtf8(noiseFilterCaption(settings_.noiseStrength)));
  for (int id : {kIdBrightness, kIdContrast, kIdColourBalance, kIdSaturation, kIdCoarseTune, kIdFineTune})
    static_cast<QSlider*>(control(id))->setValue(trackbarPosition(settings_, id));
  refreshLabels();
}

void MainDialog::refreshLabels() {
  static_cast<QLabel*>(control(kIdColourBalanceLabel))->setText(QString::fromStdString(colourBalanceText(settings_)));
  static_cast<QLabel*>(control(kIdSaturationLabel))->setText(QString::fromStdString(saturationText(settings_)));
  static_cast<QLabel*>(control(kIdTuneLabel))->setText(QString::fromStdString(tuneOffsetText(settings_)));
}

// When applyTrackbar returns false nothing else happens; only horizontal trackbars refresh the
// three value labels.
void MainDialog::trackbar(int id, ScrollCode code, int position) {
  if (!applyTrackbar(settings_, id, code, position)) return;
  if (isHorizontalTrackbar(id)) refreshLabels();
}

// Named actions run their handlers directly; every other id is treated as a setting and goes
// through changeSetting.
void MainDialog::command(int id) {
  switch (id) {
    case kIdExit: close(); return;
    case kIdStartSave: toggleSaving(); return;
    case kIdHelp: showHelp(); return;
    case kIdAbout: showAbout(); return;
    case kIdAdjustInput: adjustInput(); return;
    case kIdCloseFile: closeRecording(); return;
    case kIdOpenFile: openFileToSave(); return;
    default: changeSetting(id); return;
  }
}

void MainDialog::toggleSaving() {
  // False from toggleSaving means the recorder could not write.
  if (!chain_->recorder().toggleSaving()) reportWriteFailure();
  refreshRecorderControls();
}

void MainDialog::showHelp() { showInformation(kHelpTitle, helpText()); }

void MainDialog::showAbout() { showInformation(kAboutTitle, aboutText()); }

void MainDialog::changeSetting(int id) {
  if (!applyCommand(settings_, id)) return;  // ids outside the table change nothing
  // The filter strength menus rename the noise filter check box after the new strength.
  if (id == kIdLightFilter || id == kIdMediumFilter || id == kIdHeavyFilter)
    static_cast<QCheckBox*>(control(kIdNoiseFilter))
        ->setText(QString::fromUtf8(noiseFilterCaption(settings_.noiseStrength)));
  if (id == kIdSmall) repaintPictureArea();  // removes the last Large picture
}

StationPanel* MainDialog::enableStation(const StationOptions& options, std::unique_ptr<AutoReception> reception) {
  // A second call returns the first panel; the reception passed in is destroyed on return.
  if (station_) return station_;
  station_ = new StationPanel(std::move(reception), this);
  station_->setOptions(options);
  body_->addWidget(station_, 1, Qt::AlignTop);
  // The station's menus go before Help, the Parts' menus keep their order.
  QAction* help = menuBar_->actions().constLast();
  menuBar_->insertMenu(help, station_->viewMenu());
  menuBar_->insertMenu(help, station_->galleryMenu());
  connect(station_, &StationPanel::statusMessage, this, &MainDialog::setStatus);
  return station_;
}

void MainDialog::inputSamples(std::span<const std::int16_t> samples) {
  if (station_) station_->inputSamples(samples);
}

void MainDialog::processBlock(std::span<const std::int16_t> block) {
  // Blocks of any other length are dropped, since the chain takes a span of exactly
  // kCaptureSamples.
  if (block.size() != static_cast<std::size_t>(kCaptureSamples)) return;
  // Automatic tuning takes the channel shift off in the mixer; the manual
  // tuning adjusts around it.
  if (station_) chain_->setChannelShift(static_cast<float>(station_->receiveBlock(block)));
  // Settings are applied on every block, so a control change takes effect from the next block.
  chain_->applySettings(settings_);
  const bool written =
      chain_->processBlock(std::span<const std::int16_t, kCaptureSamples>(block.data(), kCaptureSamples));
  // When the station's whole layout is Instead, its picture replaces the chain's; a null picture
  // falls back to the drawn display.
  const QImage area = station_ && station_->wholeLayout() == WholeLayout::Instead ? station_->areaPicture() : QImage();
  picture_->showPicture(area.isNull() ? drawnImage(chain_->display(), settings_.screenSize) : area);
  // Reported after the picture is shown; each failing block repeats the stderr line, status and
  // label, but the warning box appears only once.
  if (!written) reportWriteFailure();
  refreshRecorderControls();
  emit blockProcessed();
}

void MainDialog::refreshRecorderControls() {
  const Recorder& recorder = chain_->recorder();
  auto* start = static_cast<QPushButton*>(control(kIdStartSave));
  start->setEnabled(startEnabled(recorder));
  start->setText(QString::fromUtf8(startCaption(recorder)));
  control(kIdCloseFile)->setEnabled(closeEnabled(recorder));
  auto* label = static_cast<QLabel*>(control(kIdFramesSaved));
  // Updated only while a file is open and the label text is not empty; otherwise the last text
  // stays.
  if (recorder.fileOpen() && !framesSavedLabel(recorder).empty()) {
    QString text = QString::fromStdString(framesSavedLabel(recorder));
    if (!lastError_.isEmpty()) text += QString::fromLatin1(kWriteFailedNote);
    label->setText(text);
    label->setToolTip(lastError_);
  }
}

void MainDialog::reportWriteFailure() {
  // Stays set for the rest of the run; main reads it to end with status 1.
  writeFailed_ = true;
  lastError_ = QString::fromStdString(chain_->recorder().error());
  std::fprintf(stderr, "kalvue: %s\n", qPrintable(lastError_));
  setStatus(lastError_);
  auto* label = static_cast<QLabel*>(control(kIdFramesSaved));
  if (!label->text().endsWith(QString::fromLatin1(kWriteFailedNote)))
    label->setText(label->text() + QString::fromLatin1(kWriteFailedNote));
  label->setToolTip(lastError_);
  // Only the first failure since the last successful open shows a box.
  if (writeFailureShown_) return;
  writeFailureShown_ = true;
  const Recorder& recorder = chain_->recorder();
  // The advice appears only when the file is still open but saving has stopped.
  const QString advice = recorder.fileOpen() && !recorder.saving()
                             ? tr("\n\nSaving is paused: Resume tries again, Close file ends the file.")
                             : QString();
  auto* box =
      new QMessageBox(QMessageBox::Warning, tr("Recording failed"),
                      tr("The movie file could not be written:\n%1").arg(lastError_) + advice, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
  boxes_.append(box);
}

bool MainDialog::openRecording(const QString& path, Recorder::Replace replace) {
  Recorder& recorder = chain_->recorder();
  // open returns whether the previous file was finished; fileOpen tells whether the new one
  // opened.
  const bool finished = recorder.open(path.toStdString(), replace);
  if (!recorder.fileOpen()) {
    lastError_ = QString::fromStdString(recorder.error());
    setStatus(lastError_);
    std::fprintf(stderr, "kalvue: %s\n", qPrintable(lastError_));
    refreshRecorderControls();
    return false;
  }
  if (!finished) reportWriteFailure();  // the file before lost its last frames
  // Reset after reportWriteFailure, so the old file's failure does not mark the new one and the
  // new file's first failure shows its own box; the label text is replaced just below.
  writeFailureShown_ = false;
  lastError_.clear();
  refreshRecorderControls();
  static_cast<QLabel*>(control(kIdFramesSaved))->setText(QString::fromStdString(framesSavedLabel(recorder)));
  return true;
}

bool MainDialog::closeRecording() {
  Recorder& recorder = chain_->recorder();
  // With nothing to close, the result counts as success.
  if (!closeEnabled(recorder)) return true;
  const bool ok = recorder.close();
  if (!ok) reportWriteFailure();
  refreshRecorderControls();
  return ok;
}

void MainDialog::openFileToSave() {
  Recorder& recorder = chain_->recorder();
  // Saving stops while the file is chosen.
  if (recorder.saving()) recorder.toggleSaving();
  // Set directly because saving has just stopped; refreshRecorderControls corrects it once the
  // choice is made.
  static_cast<QPushButton*>(control(kIdStartSave))->setText(QStringLiteral("Start save"));
  // When chooseSaveFile_ is set it replaces the file dialog.
  const QString path = chooseSaveFile_ ? chooseSaveFile_() : defaultSaveFileChooser();
  if (path.isEmpty()) {
    // An empty path counts as a cancel, whether chosen or returned by the chooser.
    recorder.openCancelled();
    refreshRecorderControls();
    return;
  }
  if (!openRecording(path)) {
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Save File"),
                                tr("The movie file could not be opened:\n%1").arg(lastError_), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    boxes_.append(box);
  }
}

QString MainDialog::defaultSaveFileChooser() {
  QFileDialog dialog(this, QStringLiteral("Save File"), QDir::currentPath());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(
      {QStringLiteral("%1 (*.%2)").arg(QString::fromUtf8(kMovieFilterName), QString::fromUtf8(kMovieSuffix)),
       QStringLiteral("All Files (*)")});
  dialog.setDefaultSuffix(QString::fromUtf8(kMovieSuffix));
  // Cancelled, or accepted with no file: an empty path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}

void MainDialog::showInformation(const char* title, const std::string& text) {
  // No owner: the main window stays usable and keeps drawing while it is open.
  auto* box = new QMessageBox(QMessageBox::Information, QString::fromUtf8(title),
                              QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                              QMessageBox::Ok, nullptr);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
  boxes_.append(box);
}

void MainDialog::adjustInput() {
  // The platform's recording-level control when installed, started directly
  // with a fixed argument list; otherwise our own choice of input device.
  const QString mixer = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
  // If the mixer is missing or fails to start, the own device choice is offered instead.
  if (!mixer.isEmpty() && QProcess::startDetached(mixer, {QStringLiteral("--tab=2")})) return;
  chooseDevice();
}

void MainDialog::chooseDevice() {
  const QList<QAudioDevice> devices = AudioCapture::inputDevices();
  if (devices.isEmpty()) {
    setStatus(tr("No sound input device found"));
    return;
  }
  QStringList names;
  int current = 0;
  for (const QAudioDevice& device : devices) {
    // Preselects the running device by description; with nothing running, the first item.
    if (capture_->running() && device.description() == capture_->deviceName()) current = int(names.size());
    names << device.description();
  }
  bool ok = false;
  const QString chosen =
      QInputDialog::getItem(this, tr("Sound input"), tr("Record the picture signal from:"), names, current, false, &ok);
  if (!ok) return;
  // Two devices with the same description resolve to the first of them.
  const QAudioDevice device = devices.at(int(names.indexOf(chosen)));
  // Only a device that actually started is announced for remembering.
  if (startDevice(device)) emit inputDeviceChosen(QString::fromUtf8(device.id()));
}

bool MainDialog::startDevice(const QAudioDevice& device) {
  // Stops both sources first, so only one of them feeds processBlock.
  stopInput();
  if (!capture_->start(device)) {
    setStatus(capture_->error());
    return false;
  }
  if (station_) station_->inputStarted();
  setStatus(tr("Sound input: %1%2")
                .arg(capture_->deviceName(),
                     capture_->resampling() ? tr(" (converted to %1 samples/s)").arg(kRxSampleRate) : QString()));
  return true;
}

bool MainDialog::startDeviceNamed(const QString& nameOrId) {
  const QAudioDevice device = AudioCapture::findInputDevice(nameOrId);
  if (device.isNull()) {
    // Input stops even when no device matches, leaving no source running.
    stopInput();
    setStatus(tr("No sound input device named %1").arg(nameOrId));
    return false;
  }
  return startDevice(device);
}

bool MainDialog::startFile(const QString& path, bool quitAtEnd, bool paced) {
  stopInput();
  if (!playback_->load(path)) {
    setStatus(playback_->error());
    return false;
  }
  // Removes the previous file's finished handler, so a second startFile does not also run the
  // first one's status or quit.
  disconnect(playback_, &FilePlayback::finished, this, nullptr);
  connect(playback_, &FilePlayback::finished, this, [this, path, quitAtEnd] {
    setStatus(tr("End of %1").arg(QDir::toNativeSeparators(path)));
    emit inputFinished();
    if (quitAtEnd) close();
  });
  if (station_) station_->inputStarted();
  // Unpaced playback processes blocks as fast as they are decoded; main passes the opposite of
  // quitAtEnd.
  playback_->setPaced(paced);
  playback_->start();
  setStatus(tr("Playing %1").arg(QDir::toNativeSeparators(path)));
  return true;
}

void MainDialog::stopInput() {
  capture_->stop();
  playback_->stop();
}

void MainDialog::setStatus(const QString& text) { statusLine_->setStatus(text); }

QString MainDialog::statusText() const { return statusLine_->text(); }

QString MainDialog::inputDeviceId() const {
  return capture_->running() ? QString::fromUtf8(capture_->deviceId()) : QString();
}

void MainDialog::restoreWindowGeometry(const QByteArray& geometry) {
  // A restored geometry counts as placed, so showEvent leaves the window where it was.
  if (restoreGeometry(geometry)) centred_ = true;
}

void MainDialog::repaintPictureArea() {
  // A repaint blacks the Small picture out until the next buffer draws it
  // again; in the Large size the picture is left as it is.
  if (settings_.screenSize == ScreenSize::Small) picture_->blackOut();
}

void MainDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres the window on its screen only on the first show, and only without restored geometry.
  if (!centred_) {
    centred_ = true;
    if (const QScreen* screen = this->screen())
      move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
  // Shown, restored, maximised or resized, the picture area is blacked out in the Small size until
  // the next block draws it.
  repaintPictureArea();
}

void MainDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) repaintPictureArea();
}

void MainDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (isVisible()) repaintPictureArea();
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
  // Escape and Enter do not end the window; only Exit and the close box do.
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return: event->accept(); return;
    default: QDialog::keyPressEvent(event);
  }
}

void MainDialog::closeEvent(QCloseEvent* event) {
  // Input stops first so no block arrives while the recording is being closed.
  stopInput();
  // Frames still waiting in the record buffer go to the file before the end,
  // and the gallery's pictures still being written to theirs.
  closeRecording();
  if (station_) station_->finish();
  // Only boxes still open are closed; the rest have already deleted themselves.
  for (const QPointer<QMessageBox>& box : boxes_)
    if (box) box->close();
  QDialog::closeEvent(event);
}

}  // namespace kal
