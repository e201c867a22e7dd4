/*
 * Builds the station side panel and its View and Gallery menus, and routes the input through it.
 * Raw samples feed the waterfall and level meter; capture blocks go to AutoReception, whose
 * finished whole pictures are captioned, shown, and passed through GalleryPolicy to GallerySaver,
 * whose saved signal adds them to the strip. The options live in fields shared by the menus and
 * setOptions: menu actions emit optionsChanged, the setters called from outside do not. reception_
 * may be null: the panel then shows a manual shift, keeps auto tune off and saves nothing.
 */
#include "receiver/app/station_panel.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "receiver/app/gallery_saver.h"
#include "receiver/app/gallery_strip.h"
#include "receiver/app/level_meter.h"
#include "receiver/app/waterfall_view.h"
#include "receiver/station/input_level.h"

namespace kal {

namespace {

// The constructor wraps picture.rgb without copying, reading rows of kSourceWidth * 3 bytes, so
// copy() is needed before picture's buffer goes away.
QImage toImage(const StationPicture& picture) {
  QImage image(picture.rgb.data(), kSourceWidth, kSourceHeight, kSourceWidth * 3, QImage::Format_RGB888);
  return image.copy();  // owns its pixels
}

// Only zero and positive values get an explicit plus: 12.34 gives "+12.3 Hz", -3 gives "-3.0 Hz".
QString signedHz(double hz) { return QStringLiteral("%1%2 Hz").arg(hz >= 0 ? "+" : "").arg(hz, 0, 'f', 1); }

}  // namespace

// Order matters: strip_ must exist before buildMenus, which wires "Open folder" to its button, and
// whole_ before setZoom reads its zoom.
StationPanel::StationPanel(std::unique_ptr<AutoReception> reception, QWidget* parent)
    : QWidget(parent), reception_(std::move(reception)), now_([] { return GalleryPolicy::Clock::now(); }) {
  waterfall_ = new WaterfallView(this);
  level_ = new LevelMeter(this);
  level_->setFixedWidth(WaterfallView::kColumns);

  autoTune_ = new QCheckBox(tr("Auto tune"), this);
  autoTune_->setToolTip(hasDecoder()
                            ? tr("Tune to the received signal automatically; the tune sliders adjust around it")
                            : tr("This build has no automatic tuning"));
  autoTune_->setEnabled(hasDecoder());
  // The user's wish goes to autoTuneWanted_ so options() reports it; the change is user-driven,
  // hence optionsChanged.
  connect(autoTune_, &QCheckBox::toggled, this, [this](bool on) {
    autoTuneWanted_ = on;
    showTuning();
    emit optionsChanged();
  });
  readout_ = new QLabel(this);
  readout_->setTextFormat(Qt::PlainText);
  readout_->setMinimumWidth(130);
  lock_ = new QLabel(this);
  lock_->setTextFormat(Qt::PlainText);
  lock_->setMinimumWidth(90);
  lock_->setAlignment(Qt::AlignCenter);
  auto* tuningRow = new QHBoxLayout;
  tuningRow->addWidget(autoTune_);
  tuningRow->addWidget(readout_);
  tuningRow->addWidget(lock_);
  tuningRow->addStretch(1);

  whole_ = new WholePictureView(this);
  whole_->hide();
  strip_ = new GalleryStrip(this);
  saver_ = new GallerySaver(this);
  connect(saver_, &GallerySaver::saved, strip_, &GalleryStrip::addPicture);
  connect(saver_, &GallerySaver::failed, this, &StationPanel::onSaveFailed);

  // Constructed with this, the box layout installs itself; setLayout(layout_) below resolves to
  // the member taking WholeLayout and applies the default whole-picture layout.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 0, 6, 0);
  layout->setSpacing(4);
  layout->addWidget(waterfall_);
  layout->addWidget(level_);
  layout->addLayout(tuningRow);
  layout->addWidget(whole_, 1);
  layout->addWidget(strip_);
  layout->addStretch(0);
  // Picture times count from here until inputStarted resets it.
  inputStart_ = now_();
  buildMenus();
  setLayout(layout_);
  setZoom(whole_->zoom());
  showTuning();
  refreshGallery();
}

void StationPanel::buildMenus() {
  viewMenu_ = new QMenu(tr("&View"), this);
  layouts_ = new QActionGroup(this);
  // Each action stores its enum as int data, which layoutAction matches back; the action group
  // keeps one checked.
  const std::pair<const char*, WholeLayout> layouts[] = {{"&Two pictures", WholeLayout::TwoPictures},
                                                         {"Whole picture &beside", WholeLayout::Beside},
                                                         {"Whole picture &instead", WholeLayout::Instead}};
  for (auto [text, layout] : layouts) {
    QAction* action = viewMenu_->addAction(tr(text));
    action->setCheckable(true);
    action->setData(static_cast<int>(layout));
    layouts_->addAction(action);
    connect(action, &QAction::triggered, this, [this, layout] {
      setLayout(layout);
      emit optionsChanged();
    });
  }
  viewMenu_->addSeparator();
  zooms_ = new QActionGroup(this);
  const std::pair<const char*, PictureZoom> zooms[] = {{"Whole picture &1x", PictureZoom::One},
                                                       {"Whole picture &2x", PictureZoom::Two},
                                                       {"Whole picture &4x", PictureZoom::Four},
                                                       {"Whole picture &fitted", PictureZoom::Fit}};
  for (auto [text, zoom] : zooms) {
    QAction* action = viewMenu_->addAction(tr(text));
    action->setCheckable(true);
    action->setData(static_cast<int>(zoom));
    zooms_->addAction(action);
    connect(action, &QAction::triggered, this, [this, zoom] {
      setZoom(zoom);
      emit optionsChanged();
    });
  }

  galleryMenu_ = new QMenu(tr("&Gallery"), this);
  autoSaveAction_ = galleryMenu_->addAction(tr("&Auto-save pictures"));
  autoSaveAction_->setCheckable(true);
  // triggered fires only on user action, so setChecked in refreshGallery never loops back into
  // optionsChanged.
  connect(autoSaveAction_, &QAction::triggered, this, [this](bool on) {
    setAutoSave(on);
    emit optionsChanged();
  });
  connect(galleryMenu_->addAction(tr("&Folder...")), &QAction::triggered, this, &StationPanel::chooseFolder);
  connect(galleryMenu_->addAction(tr("&Threshold...")), &QAction::triggered, this, &StationPanel::chooseThreshold);
  galleryMenu_->addSeparator();
  connect(galleryMenu_->addAction(tr("&Open folder")), &QAction::triggered, strip_->folderButton(),
          &QPushButton::click);
}

// Linear search; returns null when no action carries the value, and callers check for that.
QAction* StationPanel::layoutAction(WholeLayout layout) const {
  for (QAction* a : layouts_->actions())
    if (a->data().toInt() == static_cast<int>(layout)) return a;
  return nullptr;
}

QAction* StationPanel::zoomAction(PictureZoom zoom) const {
  for (QAction* a : zooms_->actions())
    if (a->data().toInt() == static_cast<int>(zoom)) return a;
  return nullptr;
}

// A cancelled dialog returns an empty string and leaves everything as it was; picking a folder
// also switches auto-save on.
void StationPanel::chooseFolder() {
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Auto-save folder"), folder_);
  if (folder.isEmpty()) return;
  setGalleryFolder(folder);
  setAutoSave(true);
  emit optionsChanged();
}

// The dialog limits the value to -50..100 dB with one decimal; cancelling keeps the old threshold.
void StationPanel::chooseThreshold() {
  bool ok = false;
  const double threshold = QInputDialog::getDouble(this, tr("Auto-save threshold"),
                                                   tr("Save whole pictures whose quality is at least (dB):"),
                                                   policy_.threshold(), -50.0, 100.0, 1, &ok);
  if (!ok) return;
  setThreshold(threshold);
  emit optionsChanged();
}

void StationPanel::refreshGallery() {
  // With auto-save off the strip gets an empty folder, even if folder_ is set.
  strip_->setFolder(autoSave_ ? folder_ : QString());
  if (autoSaveAction_) autoSaveAction_->setChecked(autoSave_);
}

StationPanel::~StationPanel() { finish(); }

// The blocker keeps the toggled handler from emitting optionsChanged while options are restored;
// the wish is kept even when no decoder lets the box be checked.
void StationPanel::setOptions(const StationOptions& options) {
  {
    const QSignalBlocker block(autoTune_);
    autoTuneWanted_ = options.autoTune;
    autoTune_->setChecked(options.autoTune && hasDecoder());
  }
  setGalleryFolder(options.galleryFolder);
  setAutoSave(options.autoSave);
  setThreshold(options.threshold);
  setLayout(options.layout);
  setZoom(options.zoom);
  showTuning();
}

StationOptions StationPanel::options() const {
  StationOptions o;
  // The wish, not the box state, so a build without decoder still round-trips the saved choice.
  o.autoTune = autoTuneWanted_;
  o.autoSave = autoSave_;
  o.galleryFolder = folder_;
  o.threshold = policy_.threshold();
  o.layout = layout_;
  o.zoom = whole_->zoom();
  return o;
}

void StationPanel::setAutoTune(bool on) {
  autoTuneWanted_ = on;
  // No signal blocker here: if the box state changes, its toggled handler runs and emits
  // optionsChanged.
  autoTune_->setChecked(on && hasDecoder());
}

// The effective state: false whenever there is no decoder, since the box is never checked then.
bool StationPanel::autoTune() const { return autoTune_->isChecked(); }

void StationPanel::setGalleryFolder(const QString& folder) {
  folder_ = folder;
  // Resuming lifts the pause that onSaveFailed sets, so changing folder or auto-save retries
  // saving.
  policy_.resume();
  refreshGallery();
}

void StationPanel::setAutoSave(bool on) {
  autoSave_ = on;
  policy_.resume();
  refreshGallery();
}

void StationPanel::setThreshold(double threshold) { policy_.setThreshold(threshold); }

void StationPanel::setLayout(WholeLayout layout) {
  layout_ = layout;
  // Hidden for both TwoPictures and Instead.
  whole_->setVisible(layout == WholeLayout::Beside);
  if (QAction* a = layoutAction(layout)) a->setChecked(true);
}

void StationPanel::setZoom(PictureZoom zoom) {
  whole_->setZoom(zoom);
  if (QAction* a = zoomAction(zoom)) a->setChecked(true);
}

void StationPanel::inputSamples(std::span<const std::int16_t> samples) {
  waterfall_->pushSamples(samples);
  level_->setLevel(measureLevel(samples));
}

// Tuning falls back to its default status, shown until the next block updates it.
void StationPanel::inputStarted() {
  inputStart_ = now_();
  waterfall_->clear();
  if (reception_) reception_->reset();
  tuning_ = TuningStatus();
  showTuning();
}

double StationPanel::receiveBlock(std::span<const std::int16_t> block) {
  if (reception_) {
    // push fills done_ with the pictures finished in this block; clearing first keeps old ones
    // from being handled twice.
    done_.clear();
    reception_->push(block, done_);
    tuning_ = reception_->tuning();
    picturesDone();
  }
  showTuning();
  // 0 without a decoder or with auto tune off.
  return mixerShift();
}

double StationPanel::mixerShift() const { return reception_ && autoTune() ? reception_->channelShiftHz() : 0.0; }

void StationPanel::showTuning() {
  // Without a decoder the waterfall markers sit at zero shift.
  waterfall_->setShift(reception_ ? tuning_.shiftHz : 0.0);
  if (!reception_) {
    readout_->setText(tr("Shift: manual"));
    lock_->setText(QString());
    if (!lock_->styleSheet().isEmpty()) lock_->setStyleSheet(QString());
    return;
  }
  readout_->setText(tr("Shift %1").arg(signedHz(tuning_.shiftHz)));
  // The default covers any lock value outside the three cases.
  const char* colour = "#c03020";
  switch (tuning_.lock) {
    case TuningLock::Searching: colour = "#c03020"; break;
    case TuningLock::Locking: colour = "#d0a020"; break;
    case TuningLock::Locked: colour = "#30a040"; break;
  }
  lock_->setText(lockText());
  // A new style sheet polishes the label again: only when the colour changes.
  const QString style = QStringLiteral("QLabel { background: %1; color: white; border-radius: 3px; }").arg(colour);
  // Comparing first avoids a re-polish on every block when the lock state is steady.
  if (lock_->styleSheet() != style) lock_->setStyleSheet(style);
}

QString StationPanel::readoutText() const { return readout_->text(); }

QString StationPanel::lockText() const {
  if (!reception_) return QString();
  switch (tuning_.lock) {
    case TuningLock::Searching: return tr("Searching");
    case TuningLock::Locking: return tr("Locking");
    case TuningLock::Locked: return tr("Locked");
  }
  return QString();
}

void StationPanel::picturesDone() {
  for (const StationPicture& picture : done_) {
    // Counts every decoded picture, including the first one that is never saved.
    ++received_;
    // startSeconds is relative to inputStart_: 90.5 gives 90.5 s after the input began, truncated
    // to the clock's tick.
    const auto when = inputStart_ + std::chrono::duration_cast<GalleryPolicy::Clock::duration>(
                                        std::chrono::duration<double>(picture.startSeconds));
    const QImage image = toImage(picture);
    // The first 19 characters of the gallery file name, underscores turned to spaces; the caption
    // then takes the first 10 as the date and turns dashes in the rest into colons.
    const QString time = QString::fromStdString(GalleryPolicy::fileName(when)).left(19).replace('_', ' ');
    const QString caption = tr("%1 UTC   shift %2   clock %3 ppm   quality %4 dB")
                                .arg(time.left(10) + ' ' + time.mid(11).replace('-', ':'), signedHz(picture.shiftHz))
                                .arg(std::lround(picture.ppm))
                                .arg(picture.quality, 0, 'f', 1);
    newest_ = image;
    // Cleared so areaPicture refits for the new picture.
    area_ = QImage();
    whole_->showPicture(image, caption);
    // The first whole picture is decoded while the sample clock is still
    // being measured: it is shown, but only the pictures after it are kept.
    if (!autoSave_ || folder_.isEmpty() || picture.number <= 1) continue;
    // No name from the policy means this picture is not saved.
    if (const auto name = policy_.decide(picture.quality, when))
      saver_->save(image, folder_, QString::fromStdString(*name));
  }
}

void StationPanel::onSaveFailed(const QString& folder, const QString& error) {
  // Every failure is recorded; the status message goes out once per pause, until setAutoSave or
  // setGalleryFolder resumes.
  saveFailed_ = true;
  if (policy_.paused()) return;  // said once
  policy_.pause();
  emit statusMessage(
      tr("Auto-save paused: cannot save pictures in %1: %2").arg(QDir::toNativeSeparators(folder), error));
}

// A const method caching through the mutable area_; it stays null until a picture arrives.
QImage StationPanel::areaPicture() const {
  // Fitted once for each new picture, not for every block that shows it.
  if (newest_.isNull() || !area_.isNull()) return area_;
  QImage area(288, 192, QImage::Format_RGB888);
  area.fill(Qt::black);
  QPainter painter(&area);
  // Scaled to fit keeping aspect, centred across and top-aligned: a 300 x 300 picture becomes 192
  // x 192 at x = (288 - 192) / 2 = 48, the rest left black.
  const QSize size = newest_.size().scaled(area.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRect(QPoint((area.width() - size.width()) / 2, 0), size), newest_);
  painter.end();
  area_ = area;
  return area_;
}

// Also run by the destructor, so pending saves are waited for before the panel goes.
void StationPanel::finish() { saver_->finish(); }

}  // namespace kal
