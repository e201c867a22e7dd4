/*
 * Drives a ViewerWindow in Qt Test with its timer stopped, calling tick() by hand so positions,
 * labels, drawn pixels and the clipboard can be checked step by step. Movies are written into a
 * temporary folder as whole 7056-byte frames, and menu actions are reached through their object
 * names.
 */
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/video/video_file.h"
#include "viewer/app/viewer_canvas.h"
#include "viewer/app/picture_dialog.h"
#include "viewer/app/viewer_window.h"

namespace kal {

// The category Qt's X11 clipboard warns in.
Q_LOGGING_CATEGORY(platformClipboard, "qt.qpa.clipboard")

class ViewerWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  // Fills the file with `bytes` copies of `value`, so 50 * 7056 gives a 50-frame movie. The stream
  // closes as the function returns, so the caller always loads a complete file.
  QString writeMovie(const QString& name, std::size_t bytes, unsigned char value) {
    const QString path = dir_.filePath(name);
    std::ofstream out(path.toStdString(), std::ios::binary);
    const std::vector<char> data(bytes, static_cast<char>(value));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return path;
  }

  // Actions are looked up by object name ("1fps", "large", ...), so renaming one breaks these
  // tests; a missing one fails with its name as the message.
  static void trigger(ViewerWindow& w, const char* name) {
    auto* action = w.findChild<QAction*>(name);
    QVERIFY2(action, name);
    action->trigger();
  }

 private slots:
  // Without a file the speed actions still set the timer and status, with an empty name in the
  // quotes. The expected rates are 1000 ms over the interval: 1000 / 900 ≈ 1.1 and 1000 / 300 ≈
  // 3.3.
  void noFileAtStart() {
    ViewerWindow w;
    w.timer().stop();
    w.startWithoutFile();
    QCOMPARE(w.windowTitle(), QString("MovieViewer (Clipboard Version)"));
    QCOMPARE(w.statusLabel()->text(), QString("No file loaded"));
    QCOMPARE(w.positionLabel()->text(), QString(" 0"));
    QCOMPARE(w.averagingLabel()->text(), QString("1 frames averaged"));
    QCOMPARE(w.positionSlider()->minimum(), 0);
    QCOMPARE(w.positionSlider()->maximum(), 1);
    QCOMPARE(w.averagingSlider()->minimum(), 1);
    QCOMPARE(w.averagingSlider()->maximum(), 16);
    QCOMPARE(w.timer().interval(), 100);

    trigger(w, "1fps");
    QCOMPARE(w.timer().interval(), 900);
    QVERIFY(w.timer().isActive());
    QCOMPARE(w.statusLabel()->text(), QString("Playing \"\" at 1.1 frames per sec"));
    trigger(w, "3fps");
    QCOMPARE(w.timer().interval(), 300);
    QCOMPARE(w.statusLabel()->text(), QString("Playing \"\" at 3.3 frames per sec"));
    w.tick();
    QCOMPARE(w.positionLabel()->text(), QString(" 0"));
  }

  // A 50-frame movie gives a position slider from 0 to 48. With averaging 1 the 48th tick wraps to
  // 0 instead of showing 48.
  void playsWrapsPausesAndClamps() {
    ViewerWindow w;
    w.timer().stop();
    QCOMPARE(w.loadFile(writeMovie("fifty.49", 50 * 7056, 150)), QString());
    QCOMPARE(w.statusLabel()->text(), QString("Playing \"fifty.49\" at 10 frames per sec"));
    QCOMPARE(w.positionSlider()->maximum(), 48);
    for (int i = 0; i < 47; ++i) w.tick();
    QCOMPARE(w.positionLabel()->text(), QString(" 47"));
    QCOMPARE(w.positionSlider()->value(), 47);
    w.tick();
    QCOMPARE(w.positionLabel()->text(), QString(" 0"));

    // The first click pauses, so the next two ticks leave the position at 0, while the status text
    // still reads Playing.
    QTest::mouseClick(w.playButton(), Qt::LeftButton);
    QCOMPARE(w.core().playState(), kPaused);
    w.tick();
    w.tick();
    QCOMPARE(w.positionLabel()->text(), QString(" 0"));
    QVERIFY(w.statusLabel()->text().startsWith("Playing "));
    QTest::mouseClick(w.playButton(), Qt::LeftButton);
    QCOMPARE(w.core().playState(), kPlaying);

    // User moves: the averaging slider to 4, then the position slider to its end.
    w.averagingSlider()->setValue(4);
    QCOMPARE(w.averagingLabel()->text(), QString("4 frames averaged"));
    // The core holds 44 (48 − 4) while the label keeps the slider's 48; the next tick shows 45.
    w.positionSlider()->setValue(48);
    QCOMPARE(w.core().position(), 44);
    QCOMPARE(w.positionLabel()->text(), QString(" 48"));
    w.tick();
    QCOMPARE(w.positionLabel()->text(), QString(" 45"));
  }

  void refusedFileKeepsThePreviousOne() {
    ViewerWindow w;
    w.timer().stop();
    QCOMPARE(w.loadFile(writeMovie("ok.49", 3 * 7056, 150)), QString());
    const QString big = dir_.filePath("big.49");
    std::ofstream(big.toStdString()).close();
    // Makes 65536 frames of 7056 bytes (462,422,016 bytes) by setting the length instead of
    // writing data; the refusal must name that frame count.
    std::filesystem::resize_file(big.toStdString(), 65536ull * 7056);
    const QString error = w.loadFile(big);
    QVERIFY2(error.contains("65536 frames"), qPrintable(error));
    QVERIFY(w.loadFile(dir_.filePath("absent.49")).contains("absent.49"));
    QCOMPARE(w.core().fileName(), dir_.filePath("ok.49").toStdString());
    QCOMPARE(w.statusLabel()->text(), QString("Playing \"ok.49\" at 10 frames per sec"));

    QCOMPARE(w.loadFile(writeMovie("one.49", 7056, 150)), QString());
    QCOMPARE(w.statusLabel()->text(), QString("Playing \"one.49\" at 10 frames per sec (file: 1 frame)"));
    w.tick();
    QCOMPARE(w.positionLabel()->text(), QString(" 0"));
  }

  // The file's bytes of 128 decode to luma 128 with no colour difference. At brightness 0 the
  // offset is 256 and the gain 2, so each channel is 2 * 128 + 256 = 512, clamped to 255: white.
  // At the default 512 the same sum gives 0, so picture and background would both be black.
  void drawingSizesAndClipboard() {
    ViewerWindow w;
    w.timer().stop();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.loadFile(writeMovie("white.49", 4 * 7056, 128)), QString());
    // Brightness 0: luma 128 with no colour difference is white.
    PictureDialog* dialog = w.openPictureDialog();
    dialog->brightnessSlider()->setValue(0);
    QCOMPARE(w.core().picture().brightness, 0);

    const QImage& canvas = w.pictureArea()->canvas();
    w.tick();
    QCOMPARE(canvas.pixel(100, 100), qRgb(255, 255, 255));  // inside the Small picture
    QCOMPARE(canvas.pixel(20, 100), qRgb(0, 0, 0));         // left of it
    // This canvas point is the Small bitmap's column 0 in its bottom row, which has no buffer byte
    // before it.
    QCOMPARE(canvas.pixel(48, 188), qRgb(0, 0, 0));         // no buffer pixel behind it

    trigger(w, "large");
    w.tick();
    QCOMPARE(canvas.pixel(20, 100), qRgb(255, 255, 255));
    QCOMPARE(canvas.pixel(500, 100), qRgb(255, 255, 255));
    // Switching back to Small redraws without a tick: black up to column 383, white from 384 on.
    trigger(w, "small");
    QCOMPARE(canvas.pixel(383, 100), qRgb(0, 0, 0));
    QCOMPARE(canvas.pixel(384, 100), qRgb(255, 255, 255));
    QCOMPARE(canvas.pixel(500, 100), qRgb(255, 255, 255));

    // The clipboard holds the window's own corner on the offscreen platform.
    QGuiApplication::clipboard()->clear();
    // The clipboard is cleared first, so the image read back comes from this tick. The canvas
    // point (100, 100) is then mapped into window coordinates to find the picture in the 395 x 315
    // copy.
    w.tick();
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(395, 315));
    QVERIFY(!w.clipboardCopier().failureReported());
    const QPoint inPicture = w.pictureArea()->mapTo(&w, QPoint(100, 100));
    QCOMPARE(copied.pixel(inPicture), qRgb(255, 255, 255));
    delete dialog;
  }

  // X11 without a clipboard owner: Qt warns on every attempt. The viewer says
  // so once in its status line and keeps the warnings off the terminal.
  void clipboardFailureReportedOnce() {
    // Static because only a captureless lambda converts to QtMessageHandler; it is reset here
    // because a static keeps its count if the test runs again.
    static int clipboardWarningsSeen;
    clipboardWarningsSeen = 0;
    // Every message reaches this handler until the previous one is restored, but only the
    // qt.qpa.clipboard category is counted.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString&) {
          if (QByteArray(context.category).startsWith("qt.qpa.clipboard")) ++clipboardWarningsSeen;
        });
    ViewerWindow w;
    w.timer().stop();
    w.startWithoutFile();
    // Clears the clipboard and warns in the clipboard category, as Qt does on X11 without a
    // selection owner, so the copier sees each copy fail.
    w.clipboardCopier().setSetter([](QClipboard* clipboard, const QImage&) {
      clipboard->clear();
      qCWarning(platformClipboard, "QXcbClipboard::setMimeData: Cannot set X11 selection owner");
    });
    w.tick();
    QVERIFY(w.clipboardCopier().failureReported());
    QVERIFY(w.statusLabel()->text().contains("clipboard cannot be set"));
    // The speed change rewrites the status line; four more failing ticks must not bring the
    // clipboard message back.
    trigger(w, "10fps");
    for (int i = 0; i < 4; ++i) w.tick();
    QCOMPARE(w.statusLabel()->text(), QString("Playing \"\" at 10 frames per sec"));
    // The handler is restored before the count is compared; zero means no clipboard warning got
    // past the copier.
    qInstallMessageHandler(previous);
    QCOMPARE(clipboardWarningsSeen, 0);
  }

  // File > Export: the shown picture as PNG, the movie as a video; Large
  // makes the window wide enough for the whole picture.
  void exportsTheShownPictureAndTheMovie() {
    const QString movie = dir_.filePath("six.49");
    {
      std::ofstream out(movie.toStdString(), std::ios::binary);
      // Bytes run from 150 to 239 through (i / 147 + i % 147) % 90, so the exported pictures are
      // not flat.
      for (int i = 0; i < 6 * 7056; ++i) out.put(static_cast<char>(150 + (i / 147 + i % 147) % 90));
    }
    ViewerWindow w;
    w.timer().stop();
    w.show();
    QCOMPARE(w.loadFile(movie), QString());
    QVERIFY(!w.exportPicture(dir_.filePath("none.png")).isEmpty());  // nothing shown yet
    trigger(w, "large");
    QVERIFY(w.width() >= 513);
    w.tick();
    w.tick();
    QCOMPARE(w.shownPicture().size(), QSize(513, 192));
    QCOMPARE(w.exportPicture(dir_.filePath("shown.png")), QString());
    QCOMPARE(QImage(dir_.filePath("shown.png")).convertToFormat(QImage::Format_RGB888), w.shownPicture());
    QVERIFY(!w.exportPicture(dir_.path()).isEmpty());  // a folder is left alone
    QVERIFY(!w.exportPicture(movie).isEmpty());        // and so is the movie itself
    QCOMPARE(QFileInfo(movie).size(), qint64(6 * 7056));

    trigger(w, "small");
    w.averagingSlider()->setValue(2);
    QCOMPARE(w.exportMovie(dir_.filePath("loop.apng")), QString());
    VideoFile video;
    QVERIFY(video.open(dir_.filePath("loop.apng").toStdString()));
    // With 6 frames and averaging 2 the test expects 6 − 2 − 2 + 1 = 3 pictures in one loop, each
    // 288 x 110 after Small.
    QCOMPARE(video.frameCount(), 6 - 2 - 2 + 1);
    RgbPicture first;
    QVERIFY(video.frame(0, 288, 110, first));
  }

  // Several Picture dialogs edit the one setting held in the core: a new dialog opens with the
  // current values. Default on one dialog leaves the sliders of the others as they are.
  void pictureDialogsShareSettings() {
    ViewerWindow w;
    w.timer().stop();
    PictureDialog* a = w.openPictureDialog();
    QCOMPARE(a->windowTitle(), QString("Picture"));
    QCOMPARE(a->brightnessSlider()->value(), 512);
    QCOMPARE(a->contrastSlider()->maximum(), 20);
    a->brightnessSlider()->setValue(300);
    a->contrastSlider()->setValue(6);
    PictureDialog* b = w.openPictureDialog();
    QCOMPARE(b->brightnessSlider()->value(), 300);

    QTest::mouseClick(a->defaultButton(), Qt::LeftButton);
    QCOMPARE(w.core().picture().brightness, 512);
    QCOMPARE(w.core().picture().contrast, 0);
    QCOMPARE(a->brightnessSlider()->value(), 512);
    QCOMPARE(b->brightnessSlider()->value(), 300);  // other dialogs keep their sliders
    // b's Undo brings back 300 and 6, the undo values left by a's slider moves.
    QTest::mouseClick(b->undoButton(), Qt::LeftButton);
    QCOMPARE(w.core().picture().brightness, 300);
    QCOMPARE(w.core().picture().contrast, 6);

    // Undo right after a slider move changes nothing.
    b->contrastSlider()->setValue(9);
    QTest::mouseClick(b->undoButton(), Qt::LeftButton);
    QCOMPARE(w.core().picture().contrast, 9);
    QCOMPARE(b->contrastSlider()->value(), 9);

    a->close();  // deletes itself
    PictureDialog* c = w.openPictureDialog();
    QCOMPARE(c->brightnessSlider()->value(), 300);
    QCOMPARE(c->contrastSlider()->value(), 9);
    // b and c are deleted with the window.
  }
};

}  // namespace kal

QTEST_MAIN(kal::ViewerWindowTest)
#include "viewer_window_test.moc"
