// The receiver window on the offscreen platform: start state, what the controls
// set and show, the picture sizes, and the recorder driven through its buttons
// with blocks of an encoded picture signal.
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>

#include "formats/movie_frame.h"
#include "formats/picture_signal.h"
#include "platform/audio_in/file_playback.h"
#include "receiver/app/control_ids.h"
#include "receiver/app/dialog_layout.h"
#include "receiver/app/kalvue_test_support.h"
#include "receiver/app/main_dialog.h"
#include "receiver/app/received_picture_area.h"
#include "receiver/picture/receiver_chain.h"
#include "receiver/picture/receiver_image.h"

using namespace kal;

namespace {

// Gives the text of a label or any button, and an empty string for every other widget such as a
// slider.
QString text(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  return QString();
}

// A check box is clicked at its box, as a user does, not at the widget centre.
void clickCheckBox(QCheckBox* box) {
  // The style option is taken from this box so that the style works out where this box's own
  // indicator sits; the click then lands on the indicator's centre.
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

// Every pixel is compared with opaque black, and the first one that differs returns false; an
// image with no pixels counts as all black.
bool allBlack(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(0, 0, 0)) return false;
  return true;
}

}  // namespace

// Each test builds its own dialog, while the capture blocks in blocks_ are cut once in
// initTestCase and shared by every test.
class MainDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void startState();
  void trackbarsSetAndShow();
  void checkBoxesAndFilterStrengths();
  void pictureSizesAndBlackOut();
  void recorderThroughItsButtons();
  void failedWriteIsShown();
  void helpBoxLeavesTheWindowWorking();
  void linuxHelpAndTuneReset();

 private:
  // The cast is unchecked, so the id must name a control that is a QSlider.
  QSlider* slider(MainDialog& d, int id) { return static_cast<QSlider*>(d.control(id)); }
  QTemporaryDir dir_;
  std::vector<std::vector<std::int16_t>> blocks_;
};

// Ten pictures are encoded into a WAV file at the receiver's rate and loaded, and the samples are
// cut into capture-sized blocks that stand in for what the sound card would deliver.
void MainDialogTest::initTestCase() {
  QVERIFY(dir_.isValid());
  const QString wav = dir_.filePath(QStringLiteral("signal.wav"));
  QVERIFY(testing::encodePictures(dir_.path(), 10, wav, kRxSampleRate));
  FilePlayback file(kRxSampleRate, kCaptureSamples);
  QVERIFY2(file.load(wav), qPrintable(file.error()));
  const auto& samples = file.samples();
  // The loop stops before any tail shorter than kCaptureSamples, so every block has the full
  // length that processBlock is given.
  for (std::size_t at = 0; at + kCaptureSamples <= samples.size(); at += kCaptureSamples)
    blocks_.emplace_back(samples.begin() + at, samples.begin() + at + kCaptureSamples);
  // Exactly ten whole blocks are expected from the ten encoded pictures; later tests index
  // blocks_[0] to blocks_[9].
  QCOMPARE(blocks_.size(), std::size_t(10));
}

void MainDialogTest::startState() {
  MainDialog d;
  d.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d));
  QCOMPARE(d.windowTitle(), QStringLiteral("Multi-carrier Colour/Monochrome TV receiver (Kalvox)"));
  QCOMPARE(text(d.control(kIdTuneLabel)), QStringLiteral("0.0 Hz"));
  QCOMPARE(text(d.control(kIdColourBalanceLabel)), QStringLiteral("67"));
  QCOMPARE(text(d.control(kIdSaturationLabel)), QStringLiteral("100%"));
  QCOMPARE(text(d.control(kIdFramesSaved)), QStringLiteral("0 frames saved"));
  QCOMPARE(text(d.control(kIdNoiseFilter)), QStringLiteral("Noise filter (light)"));
  QVERIFY(static_cast<QCheckBox*>(d.control(kIdHalfPixel))->isChecked());
  for (int id : {kIdHorizontalFilter, kIdVerticalInterpolation, kIdNoiseFilter})
    QVERIFY(!static_cast<QCheckBox*>(d.control(id))->isChecked());
  QVERIFY(d.control(kIdOpenFile)->isEnabled());
  QVERIFY(!d.control(kIdCloseFile)->isEnabled());
  QVERIFY(!d.control(kIdStartSave)->isEnabled());
  QCOMPARE(text(d.control(kIdStartSave)), QStringLiteral("Start save"));
  // Each tune slider starts at 200, the middle of its 0 to 400 range, which is 0 Hz. The colour
  // balance at 267 reads 67 because its label is the position minus 200. The saturation at 200
  // reads 100% because the label is half the setting.
  const std::pair<int, int> positions[] = {{kIdCoarseTune, 200}, {kIdFineTune, 200},   {kIdColourBalance, 267},
                                           {kIdSaturation, 200}, {kIdBrightness, 256}, {kIdContrast, 78}};
  for (auto [id, position] : positions) QCOMPARE(slider(d, id)->value(), position);
  // Before any block has been processed, the picture area shows nothing but black.
  QVERIFY(allBlack(d.pictureArea()->grab().toImage()));

  // Controls in creation order, the trackbars at their pixel places.
  QList<int> order;
  // children() lists the widgets in creation order; only those tagged with a controlId property
  // are counted, and they are compared with the order of kDialogControls.
  for (QObject* child : d.pictureArea()->parentWidget()->children())
    if (child->property("controlId").isValid()) order << child->property("controlId").toInt();
  QList<int> expected;
  for (const ControlPlace& item : kDialogControls) expected << item.id;
  QCOMPARE(order, expected);
  // The controls sit at fixed pixel rectangles rather than in a layout that could move them.
  QCOMPARE(slider(d, kIdSaturation)->geometry(), QRect(0, 315, 192, 27));
  QCOMPARE(slider(d, kIdContrast)->geometry(), QRect(365, 80, 25, 85));

  QStringList menus;
  for (QAction* action : d.menuBar()->actions()) menus << action->text();
  QCOMPARE(menus, (QStringList{"&File", "&Screen Size", "&Adjust input", "Noise filter", "&Help"}));
  // The third entry, "&Adjust input", is an action with no submenu, so choosing it acts at once.
  QVERIFY(d.menuBar()->actions().at(2)->menu() == nullptr);

  // An id outside the command table changes nothing.
  const ReceiverSettings before = d.settings();
  // 429 is not in the command table; only the noise strength and the screen size are checked to be
  // unchanged.
  d.command(429);
  QCOMPARE(d.settings().noiseStrength, before.noiseStrength);
  QCOMPARE(d.settings().screenSize, before.screenSize);
}

void MainDialogTest::trackbarsSetAndShow() {
  MainDialog d;
  d.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d));
  // Keyboard Home/End jump to the ends: both tunes at 0 give -24.0 Hz, at 400 24.0 Hz.
  for (int id : {kIdCoarseTune, kIdFineTune}) QTest::keyClick(slider(d, id), Qt::Key_Home);
  QCOMPARE(text(d.control(kIdTuneLabel)), QStringLiteral("-24.0 Hz"));
  for (int id : {kIdCoarseTune, kIdFineTune}) QTest::keyClick(slider(d, id), Qt::Key_End);
  QCOMPARE(text(d.control(kIdTuneLabel)), QStringLiteral("24.0 Hz"));
  // The shown offset and the setting agree, with no rounding at the ends.
  QCOMPARE(d.settings().frequencyOffset(), 24.0f);

  // A thumb dragged to 201 on fine tune (coarse back at 200): 0.02 Hz shown as 0.0 Hz.
  QSlider* fine = slider(d, kIdFineTune);
  QSlider* coarse = slider(d, kIdCoarseTune);
  // Holding the slider down while its position changes makes it behave like a dragged thumb rather
  // than a value set from code. The coarse slider is put back to 200 first, so the offset comes
  // from the fine slider alone.
  coarse->setSliderDown(true);
  coarse->setSliderPosition(200);
  coarse->setSliderDown(false);
  fine->setSliderDown(true);
  fine->setSliderPosition(201);
  fine->setSliderDown(false);
  // Fine at 201 is one step of 0.02 Hz. The label has one decimal, so it reads 0.0 Hz while the
  // setting keeps 0.02.
  QCOMPARE(d.settings().fineTune, 0.02f);
  QCOMPARE(text(d.control(kIdTuneLabel)), QStringLiteral("0.0 Hz"));

  QTest::keyClick(slider(d, kIdColourBalance), Qt::Key_Home);
  // Home is position 0, shown as 0 - 200 = -200; End is 400, shown as 200.
  QCOMPARE(text(d.control(kIdColourBalanceLabel)), QStringLiteral("-200"));
  QTest::keyClick(slider(d, kIdColourBalance), Qt::Key_End);
  QCOMPARE(text(d.control(kIdColourBalanceLabel)), QStringLiteral("200"));
  QTest::keyClick(slider(d, kIdSaturation), Qt::Key_End);
  QCOMPARE(text(d.control(kIdSaturationLabel)), QStringLiteral("200%"));
  // At position 400 the saturation setting is 400 and the label shows half of it, 200%.
  QCOMPARE(d.settings().saturation, 400);

  // Vertical trackbars have their minimum at the top: a click above the thumb
  // moves it up and raises the setting; the labels stay.
  QSlider* brightness = slider(d, kIdBrightness);
  // A click 4 pixels from the top of a vertical slider moves the thumb towards its minimum. The
  // brightness setting is 256 minus the position, so a lower position means a brighter setting.
  QTest::mouseClick(brightness, Qt::LeftButton, Qt::NoModifier, QPoint(brightness->width() / 2, 4));
  QVERIFY(brightness->value() < 256);
  QCOMPARE(d.settings().brightness, 256 - brightness->value());
  QTest::keyClick(slider(d, kIdContrast), Qt::Key_Up);
  QCOMPARE(d.settings().contrast, 179);
  // Brightness and contrast have no labels of their own, so the saturation label is unchanged.
  QCOMPARE(text(d.control(kIdSaturationLabel)), QStringLiteral("200%"));

  // A position set without a move, then a thumb release: nothing changes.
  const ReceiverSettings before = d.settings();
  QSlider* saturation = slider(d, kIdSaturation);
  // setValue moves the slider from code with the thumb up. The press and release that follow must
  // not carry position 10 into either the setting or the label.
  saturation->setValue(10);
  saturation->setSliderDown(true);
  saturation->setSliderDown(false);
  QCOMPARE(d.settings().saturation, before.saturation);
  QCOMPARE(text(d.control(kIdSaturationLabel)), QStringLiteral("200%"));
}

void MainDialogTest::checkBoxesAndFilterStrengths() {
  MainDialog d;
  d.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d));
  auto* halfPixel = static_cast<QCheckBox*>(d.control(kIdHalfPixel));
  // Clearing half pixel sets both sub-line offsets to 0; checking it again restores 85 and 170,
  // where the third offset is twice the second.
  clickCheckBox(halfPixel);
  QVERIFY(!halfPixel->isChecked());
  QCOMPARE(d.settings().subLineOffset2, 0);
  QCOMPARE(d.settings().subLineOffset3, 0);
  clickCheckBox(halfPixel);
  QVERIFY(halfPixel->isChecked());
  QCOMPARE(d.settings().subLineOffset2, 85);
  QCOMPARE(d.settings().subLineOffset3, 170);

  auto* noise = static_cast<QCheckBox*>(d.control(kIdNoiseFilter));
  const std::pair<int, const char*> strengths[] = {{kIdHeavyFilter, "Noise filter (heavy)"},
                                                   {kIdMediumFilter, "Noise filter (medium)"},
                                                   {kIdLightFilter, "Noise filter (light)"}};
  // Choosing a strength from the menu only changes the check box caption; the filter itself stays
  // off until the box is clicked.
  for (auto [id, caption] : strengths) {
    d.menuAction(id)->trigger();
    QCOMPARE(noise->text(), QString::fromLatin1(caption));
    QVERIFY(!d.settings().noiseFilter);  // a strength alone leaves the filter off
  }
  // Medium is chosen last, so clicking the box turns the filter on at medium strength.
  d.menuAction(kIdMediumFilter)->trigger();
  clickCheckBox(noise);
  QVERIFY(d.settings().noiseFilter);
  QCOMPARE(d.settings().noiseStrength, kNoiseMedium);
  clickCheckBox(static_cast<QCheckBox*>(d.control(kIdHorizontalFilter)));
  clickCheckBox(static_cast<QCheckBox*>(d.control(kIdVerticalInterpolation)));
  QVERIFY(d.settings().horizontalFilter);
  QVERIFY(d.settings().verticalInterpolation);
}

void MainDialogTest::pictureSizesAndBlackOut() {
  MainDialog d;
  d.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d));
  // After two blocks, the Small picture shown equals smallImage of the chain's display and is not
  // black.
  d.processBlock(blocks_[0]);
  d.processBlock(blocks_[1]);
  QImage shown = d.pictureArea()->grab().toImage().convertToFormat(QImage::Format_RGB888);
  QCOMPARE(shown, smallImage(d.chain().display()));
  QVERIFY(!allBlack(shown));

  d.menuAction(kIdLarge)->trigger();  // nothing is repainted until the next buffer
  QCOMPARE(d.pictureArea()->shown(), shown);
  d.processBlock(blocks_[2]);
  QCOMPARE(d.pictureArea()->shown(), largeImage(d.chain().display()));
  // Resizing forces a repaint. In Large it keeps the last picture, while in Small the same repaint
  // blacks the area out.
  d.resize(d.width() + 20, d.height());  // a repaint in Large leaves the picture
  QCOMPARE(d.pictureArea()->shown(), largeImage(d.chain().display()));

  d.menuAction(kIdSmall)->trigger();  // Small blacks the area out at once
  QVERIFY(allBlack(d.pictureArea()->grab().toImage()));
  d.processBlock(blocks_[3]);
  QCOMPARE(d.pictureArea()->shown(), smallImage(d.chain().display()));
  d.resize(d.width() + 20, d.height());  // any repaint in Small blacks it out
  QVERIFY(allBlack(d.pictureArea()->shown()));
}

void MainDialogTest::recorderThroughItsButtons() {
  // The record bytes of every buffer, from a chain that saves them all.
  const QString referencePath = dir_.filePath(QStringLiteral("reference.49"));
  {
    // The reference chain saves every block. Its file is therefore ten frames of kFrameBytes each,
    // indexed by buffer number, and the checks below compare against it.
    auto reference = std::make_unique<ReceiverChain>();
    QVERIFY(reference->recorder().open(referencePath.toStdString()));
    QVERIFY(reference->recorder().toggleSaving());
    for (const auto& block : blocks_)
      reference->processBlock(std::span<const std::int16_t, kCaptureSamples>(block.data(), kCaptureSamples));
    QVERIFY(reference->recorder().close());
  }
  const QByteArray frames = testing::readFile(referencePath);
  QCOMPARE(frames.size(), qsizetype(blocks_.size()) * kFrameBytes);
  // framesOf joins the reference frames of the given buffers in order, which is what a saved file
  // holds.
  auto framesOf = [&](std::initializer_list<int> buffers) {
    QByteArray bytes;
    for (int b : buffers) bytes += frames.mid(qsizetype(b) * kFrameBytes, kFrameBytes);
    return bytes;
  };
  // Buffers 1 and 2 give different frames, so a file saved from the wrong buffers would not match.
  QVERIFY(framesOf({1}) != framesOf({2}));

  const QString a = dir_.filePath(QStringLiteral("a.49"));
  const QString b = dir_.filePath(QStringLiteral("b.49"));
  const QString c = dir_.filePath(QStringLiteral("c.49"));
  QString choice;
  auto d = std::make_unique<MainDialog>();
  // The chooser captures choice by reference, so each Open reads whatever choice holds at that
  // moment; an empty choice cancels.
  d->setSaveFileChooser([&] { return choice; });
  d->show();
  QVERIFY(QTest::qWaitForWindowExposed(d.get()));
  auto* open = static_cast<QPushButton*>(d->control(kIdOpenFile));
  auto* start = static_cast<QPushButton*>(d->control(kIdStartSave));
  auto* close = static_cast<QPushButton*>(d->control(kIdCloseFile));
  QWidget* label = d->control(kIdFramesSaved);
  auto feed = [&](int buffer) { d->processBlock(blocks_[std::size_t(buffer)]); };

  // Cancelled with no file: nothing to start or close.
  choice.clear();
  QTest::mouseClick(open, Qt::LeftButton);
  QVERIFY(!start->isEnabled());
  QVERIFY(!close->isEnabled());

  choice = a;
  QTest::mouseClick(open, Qt::LeftButton);
  QVERIFY(start->isEnabled());
  QVERIFY(close->isEnabled());
  QCOMPARE(start->text(), QStringLiteral("Start save"));
  QCOMPARE(text(label), QStringLiteral("0 frames saved    0 bytes saved"));
  feed(0);  // not saving yet
  QTest::mouseClick(start, Qt::LeftButton);
  QCOMPARE(start->text(), QStringLiteral("Pause save"));
  feed(1);
  feed(2);
  // 14112 is 2 × 7056, so each saved frame adds 7056 bytes to the count shown.
  QCOMPARE(text(label), QStringLiteral("2 frames saved    14112 bytes saved"));
  QTest::mouseClick(start, Qt::LeftButton);
  QCOMPARE(start->text(), QStringLiteral("Resume"));
  feed(3);  // paused: not counted
  QCOMPARE(text(label), QStringLiteral("2 frames saved    14112 bytes saved"));
  QTest::mouseClick(start, Qt::LeftButton);
  QCOMPARE(start->text(), QStringLiteral("Pause save"));
  feed(4);

  // Open while saving: the first file keeps its waiting frames, the new one starts empty.
  choice = b;
  d->menuAction(kIdOpenFile)->trigger();
  // Buffer 0 came before Start and buffer 3 came during the pause, so file a holds buffers 1, 2
  // and 4.
  QCOMPARE(testing::readFile(a), framesOf({1, 2, 4}));
  QCOMPARE(start->text(), QStringLiteral("Start save"));
  QCOMPARE(text(label), QStringLiteral("0 frames saved    0 bytes saved"));
  QTest::mouseClick(start, Qt::LeftButton);
  feed(5);
  feed(6);
  // Cancelled while a file is open: saving stops, the file can still be closed.
  choice.clear();
  QTest::mouseClick(open, Qt::LeftButton);
  QVERIFY(!start->isEnabled());
  QVERIFY(close->isEnabled());
  feed(7);
  QTest::mouseClick(close, Qt::LeftButton);
  // Buffer 7 arrived after the cancelled Open stopped saving, so file b holds only buffers 5 and
  // 6.
  QCOMPARE(testing::readFile(b), framesOf({5, 6}));
  QVERIFY(!start->isEnabled());
  QVERIFY(!close->isEnabled());
  QCOMPARE(start->text(), QStringLiteral("Start save"));

  // Closing the window while saving writes the frames still waiting.
  choice = c;
  QTest::mouseClick(open, Qt::LeftButton);
  QTest::mouseClick(start, Qt::LeftButton);
  feed(8);
  feed(9);
  // Closing the window with saving on must still write buffers 8 and 9 to file c.
  d->close();
  QCOMPARE(testing::readFile(c), framesOf({8, 9}));
}

// The full disk is a file size limit with room for one frame, which fails
// the second frame's write like a full disk does; Close tries it again.
void MainDialogTest::failedWriteIsShown() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString movie = dir.filePath(QStringLiteral("full.49"));
  rlimit saved{};
  QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, writing past the file size limit makes the write fail instead of ending
  // the test process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  MainDialog d;
  d.setSaveFileChooser([movie] { return movie; });
  d.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d));
  // The file is opened and saving started before the limit is lowered, so only the frame writes
  // meet it.
  d.command(kIdOpenFile);
  d.command(kIdStartSave);
  rlimit limit = saved;
  // The soft limit leaves room for one frame plus 100 bytes. It is capped at the hard limit,
  // because setrlimit refuses a soft limit above it.
  limit.rlim_cur = std::min<rlim_t>(kFrameBytes + 100, saved.rlim_max);
  QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  d.processBlock(blocks_[0]);
  d.processBlock(blocks_[1]);
  d.command(kIdCloseFile);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  // The file keeps only the first frame, and the frame count stops at 1.
  QCOMPARE(QFileInfo(movie).size(), qint64(kFrameBytes));
  QVERIFY(text(d.control(kIdFramesSaved)).startsWith(QStringLiteral("1 frames saved")));
  QVERIFY(text(d.control(kIdFramesSaved)).endsWith(QStringLiteral("write failed")));
  QVERIFY(!d.lastError().isEmpty());
  QVERIFY(d.writeFailed());
  int boxes = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->icon() == QMessageBox::Warning)
      ++boxes;
  // The failure is met on the second frame and again at Close, yet only one warning box is shown.
  QCOMPARE(boxes, 1);
}

void MainDialogTest::helpBoxLeavesTheWindowWorking() {
  MainDialog d;
  d.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d));
  d.menuAction(kIdHelp)->trigger();
  d.menuAction(kIdAbout)->trigger();
  QStringList titles;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
      titles << box->windowTitle();
      // Help and About open parentless, non-modal boxes, so the window keeps taking blocks and
      // drawing while both are open.
      QVERIFY(box->parent() == nullptr);
      QCOMPARE(box->windowModality(), Qt::NonModal);
      if (box->windowTitle() == QStringLiteral("HELP notes"))
        QVERIFY(box->text().startsWith(QStringLiteral("1. Tune to get picture in view window\n2. Use fine")));
    }
  titles.sort();
  QCOMPARE(titles, (QStringList{"HELP notes", "Kalvision"}));
  // With both boxes still open, processed blocks still reach the picture area.
  d.processBlock(blocks_[0]);
  d.processBlock(blocks_[1]);
  QVERIFY(!allBlack(d.pictureArea()->shown()));
  d.close();
}

// The second Help item, and a double click that puts the tuning back to
// exactly 0 Hz where dragging leaves a tenth.
void MainDialogTest::linuxHelpAndTuneReset() {
  MainDialog d;
  d.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d));
  // The action is looked up by object name rather than by a control id.
  auto* linux = d.findChild<QAction*>(QStringLiteral("linuxHelp"));
  QVERIFY(linux);
  QCOMPARE(linux->text(), QStringLiteral("Setting up on Linux"));
  linux->trigger();
  bool shown = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->windowTitle() == QStringLiteral("Setting up on Linux")) {
      shown = box->isVisible() && box->text().contains(QStringLiteral("pavucontrol")) &&
              box->text().contains(QStringLiteral("waterfall"));
      // The box is closed here once its text has been checked.
      box->close();
    }
  QVERIFY(shown);

  auto* coarse = static_cast<QSlider*>(d.control(kIdCoarseTune));
  auto* fine = static_cast<QSlider*>(d.control(kIdFineTune));
  const struct {
    int label;
    bool coarseBack, fineBack;
  } cases[] = {{kIdTuneLabel, true, true}, {kIdCoarseTuneCaption, true, false}, {kIdFineTuneCaption, false, true}};
  for (const auto& c : cases) {
    // trackbar sets the setting as a slider notification does, and setValue puts the thumb at the
    // same place, so the reset can be seen in both.
    d.trackbar(kIdCoarseTune, ScrollCode::ThumbTrack, 201);
    coarse->setValue(201);
    d.trackbar(kIdFineTune, ScrollCode::ThumbTrack, 205);
    fine->setValue(205);
    QTest::mouseDClick(d.control(c.label), Qt::LeftButton);
    QCOMPARE(d.settings().coarseTune == 0.0f, c.coarseBack);
    QCOMPARE(d.settings().fineTune == 0.0f, c.fineBack);
    QCOMPARE(coarse->value() == 200, c.coarseBack);
    QCOMPARE(fine->value() == 200, c.fineBack);
  }
  // The last case reset only the fine slider, so coarse 201 remains at 0.1 Hz; a double click on
  // the tune label then returns exactly 0.
  QCOMPARE(text(d.control(kIdTuneLabel)), QStringLiteral("0.1 Hz"));  // the coarse tenth is left
  QTest::mouseDClick(d.control(kIdTuneLabel), Qt::LeftButton);
  QCOMPARE(text(d.control(kIdTuneLabel)), QStringLiteral("0.0 Hz"));
  QCOMPARE(d.settings().frequencyOffset(), 0.0f);
}

QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
