// The receiving station in the receiver window, with a scripted stand-in for
// automatic reception: auto tune off leaves the two-picture receiver exactly
// as it is; the gallery keeps the good pictures under their UTC names, shows
// the newest eight and opens them; an unwritable or full gallery is said once
// in the status line while reception goes on; the waterfall marks the
// carriers where the shift puts them and the level meter shows clipping; the
// meter and the ruler are drawn again only when what they show moves, and
// then look as if drawn afresh.
#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <deque>

#include "formats/picture_signal.h"
#include "platform/audio_in/file_playback.h"
#include "receiver/app/gallery_strip.h"
#include "receiver/app/kalvue_test_support.h"
#include "receiver/app/level_meter.h"
#include "receiver/app/main_dialog.h"
#include "receiver/app/received_picture_area.h"
#include "receiver/app/station_panel.h"
#include "receiver/app/station_settings.h"
#include "receiver/app/waterfall_view.h"
#include "receiver/picture/receiver_chain.h"
#include "receiver/picture/receiver_image.h"

using namespace kal;

namespace {

// One picture per block, with the qualities given, a fixed shift that locks
// after two blocks, and a fixed mixer offset.
class ScriptedReception : public AutoReception {
 public:
  ScriptedReception(std::deque<double> qualities, double mixerOffset)
      : qualities_(std::move(qualities)), offset_(mixerOffset) {}

  void push(std::span<const std::int16_t> samples, std::vector<StationPicture>& done) override {
    seconds_ += double(samples.size()) / kRxSampleRate;
    ++blocks_;
    if (qualities_.empty()) return;
    StationPicture p;
    p.number = blocks_ + 1;  // as if the first whole picture had passed
    p.startSeconds = seconds_ - 1.28;
    p.shiftHz = 45.0;
    p.quality = qualities_.front();
    qualities_.pop_front();
    for (std::size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = static_cast<std::uint8_t>(i * 7 + blocks_);
    done.push_back(p);
  }
  void reset() override {}
  TuningStatus tuning() const override {
    return {45.0, blocks_ >= 2 ? 1.0 : 0.3, blocks_ >= 2 ? TuningLock::Locked : TuningLock::Locking};
  }
  double channelShiftHz() const override { return offset_; }

 private:
  std::deque<double> qualities_;
  double offset_;
  double seconds_ = 0.0;
  long long blocks_ = 0;
};

// What a top-level widget has on screen (the window's surface, not a new
// rendering of it), once its updates are drawn.
QImage onScreen(QWidget& widget) {
  widget.repaint();
  const QImage image = widget.screen()->grabWindow(widget.winId()).toImage();
  return image.convertToFormat(QImage::Format_RGB32);
}

// 2026-12-16 19:00:00 UTC
const GalleryPolicy::Clock::time_point kStart{std::chrono::seconds(1797447600)};

}  // namespace

class StationWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void autoTuneOffKeepsTheTwoPicturesExactly();
  void galleryKeepsGoodPicturesByTime();
  void unwritableGalleryIsSaidOnceAndReceptionGoesOn_data();
  void unwritableGalleryIsSaidOnceAndReceptionGoesOn();
  void waterfallMarkersAndLevel();
  void levelMeterRedrawnOnlyWhenItMoves();
  void rulerRedrawnOnlyWhenAMarkerMoves();
  void optionsRememberedButNotTheCommandLines();

 private:
  StationPanel* station(MainDialog& d, std::deque<double> qualities, const QString& folder, bool autoTune = true,
                        double offset = 3.7) {
    StationOptions o;
    o.autoTune = autoTune;
    o.galleryFolder = folder;
    o.autoSave = !folder.isEmpty();
    StationPanel* s = d.enableStation(o, std::make_unique<ScriptedReception>(std::move(qualities), offset));
    s->setClock([] { return kStart; });
    s->inputStarted();
    return s;
  }
  std::span<const std::int16_t> block(int i) const { return blocks_.at(i); }

  QTemporaryDir dir_;
  std::vector<std::vector<std::int16_t>> blocks_;
};

void StationWindowTest::initTestCase() {
  QVERIFY(dir_.isValid());
  const QString wav = dir_.filePath(QStringLiteral("signal.wav"));
  QVERIFY(testing::encodePictures(dir_.path(), 10, wav, kRxSampleRate));
  FilePlayback file(kRxSampleRate, kCaptureSamples);
  QVERIFY2(file.load(wav), qPrintable(file.error()));
  const auto& samples = file.samples();
  for (std::size_t at = 0; at + kCaptureSamples <= samples.size(); at += kCaptureSamples)
    blocks_.emplace_back(samples.begin() + at, samples.begin() + at + kCaptureSamples);
}

void StationWindowTest::autoTuneOffKeepsTheTwoPicturesExactly() {
  // With auto tune off the mixer is the manual tuning alone: every drawn
  // picture is byte for byte the bare receiver chain's, in both sizes.
  MainDialog d;
  StationPanel* s = station(d, {}, QString(), false);
  d.show();
  QVERIFY(!s->autoTuneBox()->isChecked());
  ReceiverChain bare;
  for (int i = 0; i < 6; ++i) {
    if (i == 3) d.command(422);  // Large
    d.processBlock(block(i));
    bare.applySettings(d.settings());
    bare.processBlock(std::span<const std::int16_t, kCaptureSamples>(blocks_[i].data(), kCaptureSamples));
    QCOMPARE(d.pictureArea()->shown(), drawnImage(bare.display(), d.settings().screenSize));
  }
  // On, the stand-in's offset moves the mixer and the picture changes.
  s->autoTuneBox()->click();
  d.processBlock(block(6));
  bare.processBlock(std::span<const std::int16_t, kCaptureSamples>(blocks_[6].data(), kCaptureSamples));
  QVERIFY(d.pictureArea()->shown() != drawnImage(bare.display(), d.settings().screenSize));
  QCOMPARE(s->readoutText(), QStringLiteral("Shift +45.0 Hz"));
  QCOMPARE(s->lockText(), QStringLiteral("Locked"));
  // The station's menus sit before Help.
  QStringList menus;
  for (QAction* action : d.menuBar()->actions()) menus << action->text();
  QCOMPARE(menus,
           (QStringList{"&File", "&Screen Size", "&Adjust input", "Noise filter", "&View", "&Gallery", "&Help"}));
}

void StationWindowTest::galleryKeepsGoodPicturesByTime() {
  ::umask(022);
  QTemporaryDir gallery;
  const QString folder = gallery.filePath(QStringLiteral("new/Kalvox"));  // made on the first save
  MainDialog d;
  // Ten pictures; the third and sixth are noise below the default threshold.
  StationPanel* s = station(d, {20, 18, 2, 25, 30, 5, 22, 21, 19, 26}, folder);
  QList<QUrl> opened;
  s->gallery()->setOpener([&opened](const QUrl& url) { opened << url; });
  d.show();
  for (int i = 0; i < 10; ++i) d.processBlock(block(i));
  s->finish();
  const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  QCOMPARE(files.size(), 8);  // no temporary files left
  // Named by the UTC time each picture began: the first at the input's start.
  QCOMPARE(files.first(), QStringLiteral("2026-12-16_19-00-00.000Z.png"));
  QCOMPARE(files.at(1), QStringLiteral("2026-12-16_19-00-01.280Z.png"));
  QVERIFY(!files.contains(QStringLiteral("2026-12-16_19-00-02.560Z.png")));
  const QImage saved(QDir(folder).filePath(files.first()));
  QCOMPARE(saved.size(), QSize(kSourceWidth, kSourceHeight));
  QCOMPARE(saved.convertToFormat(QImage::Format_RGB888).pixel(0, 0), qRgb(1, 8, 15));
  // Readable by others, as any new file under this umask.
  struct stat st {};
  QCOMPARE(::stat(QFile::encodeName(QDir(folder).filePath(files.first())).constData(), &st), 0);
  QCOMPARE(st.st_mode & 0777, 0644u);
  // Every pixel as received: the file's compression loses nothing.
  QImage sent(kSourceWidth, kSourceHeight, QImage::Format_RGB888);
  for (int y = 0; y < kSourceHeight; ++y)
    for (int x = 0; x < kSourceWidth * 3; ++x)
      sent.scanLine(y)[x] = static_cast<uchar>((y * kSourceWidth * 3 + x) * 7 + 1);
  QCOMPARE(saved.convertToFormat(QImage::Format_RGB888), sent);

  // The strip: the newest first; a click opens it, the button the folder.
  const QStringList shown = s->gallery()->paths();
  QCOMPARE(shown.size(), GalleryStrip::kThumbnails);
  QCOMPARE(QFileInfo(shown.first()).fileName(), files.last());
  s->gallery()->thumbnail(0)->click();
  s->gallery()->folderButton()->click();
  QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(shown.first()), QUrl::fromLocalFile(folder)}));

  // The whole picture beside, its figures below it; instead, in the area.
  s->layoutAction(WholeLayout::Beside)->trigger();
  QVERIFY(s->wholeView()->isVisible());
  QVERIFY2(s->wholeView()->caption().startsWith(QStringLiteral("2026-12-16 19:00:11 UTC   shift +45.0 Hz")),
           qPrintable(s->wholeView()->caption()));
  QVERIFY(s->wholeView()->caption().endsWith(QStringLiteral("quality 26.0 dB")));
  s->layoutAction(WholeLayout::Instead)->trigger();
  QVERIFY(!s->wholeView()->isVisible());
  d.processBlock(block(0));
  QCOMPARE(d.pictureArea()->shown(), s->areaPicture());
}

void StationWindowTest::unwritableGalleryIsSaidOnceAndReceptionGoesOn_data() {
  QTest::addColumn<int>("kind");
  QTest::newRow("a file where the folder should be") << 0;
  QTest::newRow("a full disk") << 1;
  QTest::newRow("a read-only folder") << 2;
}

void StationWindowTest::unwritableGalleryIsSaidOnceAndReceptionGoesOn() {
  QFETCH(int, kind);
  const bool fullDisk = kind == 1;
  QTemporaryDir gallery;
  QString folder = gallery.path();
  if (kind == 0) {
    folder = gallery.filePath(QStringLiteral("taken"));
    QFile taken(folder);
    QVERIFY(taken.open(QIODevice::WriteOnly));
  }
  if (kind == 2) {
    if (geteuid() == 0) QSKIP("the superuser writes into read-only folders");
    folder = gallery.filePath(QStringLiteral("read-only"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  }
  MainDialog d;
  StationPanel* s = station(d, {20, 20, 20, 20, 20, 20}, folder);
  d.show();
  QStringList messages;
  connect(s, &StationPanel::statusMessage, this, [&messages](const QString& m) { messages << m; });

  // A write limit of a few bytes fails every write part way, as a full disk does.
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  if (fullDisk) {
    rlimit small = before;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  for (int i = 0; i < 4; ++i) {
    d.processBlock(block(i));
    s->finish();  // each save has failed before the next block
  }
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);

  QCOMPARE(messages.size(), 1);
  QVERIFY2(messages.first().startsWith(QStringLiteral("Auto-save paused")), qPrintable(messages.first()));
  QCOMPARE(d.statusText(), messages.first());
  QVERIFY(s->saveFailed());
  QCOMPARE(d.chain().buffersProcessed(), 4);  // reception went on
  QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0);

  // Choosing the folder again resumes saving.
  if (fullDisk) {
    s->setGalleryFolder(folder);
    d.processBlock(block(4));
    s->finish();
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
  }
}

void StationWindowTest::waterfallMarkersAndLevel() {
  MainDialog d;
  StationPanel* s = station(d, {}, QString());
  d.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d));
  QCOMPARE(s->waterfall()->shift(), 0.0);
  d.processBlock(block(0));
  d.processBlock(block(1));
  QCOMPARE(s->waterfall()->shift(), 45.0);  // the markers follow the estimate

  // A loud picture signal: the carriers are the brightest columns.
  for (int i = 0; i < 3; ++i) s->inputSamples(block(i));
  QVERIFY(s->waterfall()->rowsDrawn() >= 3 * kCaptureSamples / 768 - 3);
  const QImage rows = s->waterfall()->rows();
  auto brightness = [&rows](int column) { return qGray(rows.pixel(column, 0)); };
  const int luma = s->waterfall()->columnOf(75 * kCarrierSpacingHz);
  const int gap = s->waterfall()->columnOf(40 * kCarrierSpacingHz);
  QVERIFY2(brightness(luma) > brightness(gap) + 60,
           qPrintable(QStringLiteral("%1 %2").arg(brightness(luma)).arg(brightness(gap))));

  // The meter: a quiet input reads in dBFS; one sample at full scale lights CLIP.
  LevelMeter meter;
  std::vector<std::int16_t> quiet(2000, 0);
  quiet[1000] = 3277;
  meter.setLevel(measureLevel(quiet));
  QVERIFY(!meter.clipShown());
  QCOMPARE(meter.text(), QStringLiteral("-50 dBFS"));  // RMS of one sample in 2000
  quiet[1000] = 32767;
  meter.setLevel(measureLevel(quiet));
  QVERIFY(meter.clipShown());
  QCOMPARE(meter.text(), QStringLiteral("CLIP"));
}

void StationWindowTest::levelMeterRedrawnOnlyWhenItMoves() {
  // Each level in turn, and whether it moves anything on a meter 400 pixels
  // wide (5.2 pixels a dB): the bar, the peak mark, the colour or the figure.
  struct Step {
    const char* what;
    double rms, peak;
    bool clipped, redraw;
  };
  const Step steps[] = {
      {"first level", -24.0, -10.0, false, true},
      {"a hair lower: same pixel, same figure", -24.05, -10.0, false, false},
      {"bar a pixel on, figure still -24", -23.5, -10.0, false, true},
      {"lower peak: the held mark stays", -23.5, -12.0, false, false},
      {"figure -23", -23.3, -10.0, false, true},
      {"peak near full scale: yellow", -23.3, -2.0, false, true},
      {"clipped: red, CLIP", -23.3, 0.0, true, true},
      {"clipped again: nothing new", -23.3, 0.0, true, false},
      {"no longer clipped: back to yellow, CLIP held", -23.3, -1.0, false, true},
  };
  LevelMeter meter, fresh;  // fresh is first drawn at the end
  for (LevelMeter* m : {&meter, &fresh}) m->setFixedWidth(WaterfallView::kColumns);
  meter.show();
  QVERIFY(QTest::qWaitForWindowExposed(&meter));
  meter.repaint();
  for (const Step& step : steps) {
    const long long before = meter.redrawsAsked();
    const InputLevel level{step.peak, step.rms, step.clipped};
    meter.setLevel(level);
    fresh.setLevel(level);
    QVERIFY2((meter.redrawsAsked() > before) == step.redraw, step.what);
    QCoreApplication::sendPostedEvents();  // draws what it was asked to
  }
  fresh.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fresh));
  const QImage drawn = onScreen(meter);
  QVERIFY(!drawn.isNull());
  QCOMPARE(drawn, onScreen(fresh));
}

void StationWindowTest::rulerRedrawnOnlyWhenAMarkerMoves() {
  // The markers sit at 37.5 Hz times the carrier, 10 Hz a column: moved by
  // -101 Hz they lie 9, 1.5, 4 or 6.5 Hz into a column, and a marker changes
  // column only when the shift moves one of those across 10 (steps clear of
  // exact column edges).
  struct Step {
    double shift;
    bool redraw;
  };
  const Step steps[] = {{-101.0, true}, {-100.6, false}, {-100.4, false}, {-99.9, true}, {-99.9, false},
                        {-99.0, false}, {-101.0, true},  {48.2, true},    {48.4, false}};
  WaterfallView view;
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  for (const Step& step : steps) {
    const long long before = view.rulerRedrawsAsked();
    view.setShift(step.shift);
    QCOMPARE(view.shift(), step.shift);
    QVERIFY2((view.rulerRedrawsAsked() > before) == step.redraw, qPrintable(QString::number(step.shift)));
    QCoreApplication::sendPostedEvents();
    WaterfallView fresh;
    fresh.setShift(step.shift);
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QCOMPARE(view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32), onScreen(fresh));
  }
}

void StationWindowTest::optionsRememberedButNotTheCommandLines() {
  QTemporaryDir home;
  QSettings store(home.filePath(QStringLiteral("kalvue.conf")), QSettings::IniFormat);
  const StationOptions first = loadStationOptions(store);
  QVERIFY(first.autoTune);
  QVERIFY(first.autoSave);
  QVERIFY(first.galleryFolder.endsWith(QStringLiteral("/Kalvox")));
  QCOMPARE(first.threshold, kDefaultGalleryThreshold);
  QCOMPARE(first.layout, WholeLayout::TwoPictures);

  // Started with --no-auto-tune --threshold 3; in the window the user chose
  // the whole picture beside at 4x: only that is remembered.
  StationOptions started = first;
  started.autoTune = false;
  started.threshold = 3.0;
  StationOptions now = started;
  now.layout = WholeLayout::Beside;
  now.zoom = PictureZoom::Four;
  saveStationOptions(store, optionsToStore(first, started, now));
  const StationOptions second = loadStationOptions(store);
  QVERIFY(second.autoTune);
  QCOMPARE(second.threshold, kDefaultGalleryThreshold);
  QCOMPARE(second.layout, WholeLayout::Beside);
  QCOMPARE(second.zoom, PictureZoom::Four);
}

QTEST_MAIN(StationWindowTest)
#include "station_window_test.moc"
