// The window's menu, buttons, slider and timers through the commands.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QStyle>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "transmitter/app/kalcast_window.h"
#include "transmitter/app/output_device_dialog.h"

using kal::KalcastWindow;

class KalcastWindowTest : public QObject {
  Q_OBJECT

 private:
  // Every test starts from these options: no sound, and a generated 320 x 240 test pattern at 30
  // frames a second as the camera input. Later tests rely on that size and on the pattern not
  // being black.
  static kal::KalcastOptions Options() {
    kal::KalcastOptions options;
    options.noSound = true;
    options.cameraInput = "lavfi:testsrc=size=320x240:rate=30";
    return options;
  }

  // Each helper looks a child up by its object name, so the tests are tied to the names the window
  // gives its actions, buttons and timers.
  static QAction* Action(KalcastWindow& w, const char* name) { return w.findChild<QAction*>(name); }
  static QPushButton* Button(KalcastWindow& w, const char* name) { return w.findChild<QPushButton*>(name); }
  static QTimer* Timer(KalcastWindow& w, const char* name) { return w.findChild<QTimer*>(name); }

 private slots:
  // A freshly built window has the top menus in this order and keep aspect off. The AVI controls
  // are shown and the camera ones hidden, play is frozen with the stepping timer stopped, and
  // nothing is being sent.
  void startState() {
    KalcastWindow w(Options());
    w.show();
    QCOMPARE(w.windowTitle(), QString("Colour TV TX (Kalvox)"));
    QStringList bar;
    for (QAction* a : w.menuBar()->actions()) bar << a->text();
    QCOMPARE(bar, (QStringList{"&File", "&Output", "&Camera", "&AVI"}));
    QStringList file;
    // Separators are recorded as "-" so that the expected list shows where they sit among the
    // entries.
    for (QAction* a : w.menuBar()->actions().front()->menu()->actions())
      file << (a->isSeparator() ? QString("-") : a->text());
    QCOMPARE(file, (QStringList{"Open", "-", "Crawl on/off", "Keep aspect", "-", "Exit"}));
    QVERIFY(!Action(w, "keepAspect")->isChecked());
    QVERIFY(Button(w, "playPause")->isVisible());
    QVERIFY(w.findChild<QSlider*>("position")->isVisible());
    QVERIFY(!Button(w, "videoSource")->isVisible());
    QVERIFY(!Button(w, "videoFormat")->isVisible());
    QVERIFY(Button(w, "playPause")->toolTip().startsWith("Frozen"));
    QVERIFY(!Timer(w, "steppingTimer")->isActive());
    QVERIFY(w.centralWidget()->width() >= 160);
    QCOMPARE(w.findChild<QLabel*>("sendingStatus")->text(), QString("Idle"));
  }

  // The button shows what pressing it does: play while frozen, pause while stepping.
  void playButtonShowsItsAction() {
    KalcastWindow w(Options());
    auto* play = Button(w, "playPause");
    // The icon is compared through its 16-pixel rendering against the style's standard play and
    // pause icons.
    auto looksLike = [&](QStyle::StandardPixmap symbol) {
      return play->icon().pixmap(16).toImage() == w.style()->standardIcon(symbol).pixmap(16).toImage();
    };
    QVERIFY(looksLike(QStyle::SP_MediaPlay));
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(looksLike(QStyle::SP_MediaPause));
  }

  // Writing a file: the sending status counts the periods; "Output" says
  // where the signal goes instead of offering devices.
  void sendingStatusCountsPeriods() {
    // Writing to a file, the window starts sending as soon as it is built, so the status already
    // reads Sending here. The run is kept to 4 periods so that it ends within the 20-second wait.
    QTemporaryDir dir;
    kal::KalcastOptions options = Options();
    options.noSound = false;
    options.output = dir.filePath("out.wav");
    options.fast = true;
    options.periods = 4;
    KalcastWindow w(options);
    auto* status = w.findChild<QLabel*>("sendingStatus");
    QVERIFY(status->text().startsWith("Sending"));
    QSignalSpy finished(&w, &KalcastWindow::outputFinished);
    QVERIFY(finished.wait(20000));
    // The first emission's first argument is the error text; an empty one means the periods ran to
    // their end without failure.
    QCOMPARE(finished.front().front().toString(), QString());
    QCOMPARE(status->text(), QString("Idle"));
    QVERIFY(status->toolTip().contains("4 periods"));
    Action(w, "output")->trigger();
    QVERIFY(w.statusText().contains("out.wav"));
  }

  // "&Output" offers the output devices there are, and the mixer when installed.
  void outputOffersTheDevices() {
    KalcastWindow w(Options());
    bool seen = false;
    // trigger() below does not return while the modal dialog is open, so this zero-delay timer
    // fires inside the dialog's own event loop. It checks the dialog and rejects it so that
    // trigger() can return.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<kal::OutputDeviceDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      seen = true;
      QCOMPARE(dialog->list()->count(), int(QMediaDevices::audioOutputs().size()));
      QCOMPARE(dialog->mixerButton()->isEnabled(), !kal::OutputDeviceDialog::mixerProgram().isEmpty());
      dialog->reject();
    });
    Action(w, "output")->trigger();
    // A failing QVERIFY inside the lambda only returns from the lambda, before seen is set. This
    // check therefore turns a dialog that never opened into a test failure.
    QVERIFY(seen);
  }

  void playCameraAndBack() {
    KalcastWindow w(Options());
    w.show();
    auto* play = Button(w, "playPause");
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(Timer(w, "steppingTimer")->isActive());
    QVERIFY(play->toolTip().startsWith("Stepping"));
    // No video: every step wraps to 0.
    QMetaObject::invokeMethod(Timer(w, "steppingTimer"), "timeout");
    QCOMPARE(w.core().stepper().position(), 0);

    for (int i = 0; i < 2; ++i) {  // twice: the same controls, reconnected
      Action(w, "camera")->trigger();
      QCOMPARE(w.windowTitle(), QString("Live video"));
      QVERIFY(!play->isVisible());
      QVERIFY(!w.findChild<QSlider*>("position")->isVisible());
      QVERIFY(Button(w, "videoSource")->isVisible());
      QVERIFY(Button(w, "videoFormat")->isVisible());
      QVERIFY(!Timer(w, "steppingTimer")->isActive());
      QVERIFY(Timer(w, "previewTimer")->isActive());
      QVERIFY(w.core().cameraInUse());
    }
    QVERIFY(w.statusText().isEmpty());
    // Keep aspect: the 320 x 240 test source fills the sent columns 96 x 72, black above and below.
    w.core().setKeepAspect(true);
    // A keep-aspect change shows only once the camera picture is refreshed, hence the
    // refreshCamera after each change.
    QVERIFY(w.core().refreshCamera());
    QCOMPARE(w.core().pictureArea().pixelColor(80, 5), QColor(Qt::black));
    QCOMPARE(w.core().pictureArea().pixelColor(10, 64), QColor(Qt::black));
    QVERIFY(w.core().pictureArea().pixelColor(80, 64) != QColor(Qt::black));
    w.core().setKeepAspect(false);
    QVERIFY(w.core().refreshCamera());
    QVERIFY(w.core().pictureArea().pixelColor(10, 64) != QColor(Qt::black));
    // The camera's picture is in the area (the test source is not black).
    QVERIFY(w.core().pictureArea().pixelColor(80, 64) != QColor(Qt::black));

    Action(w, "avi")->trigger();
    QCOMPARE(w.windowTitle(), QString("VAD-ur-URIR"));
    QVERIFY(play->isVisible());
    QVERIFY(!Button(w, "videoSource")->isVisible());
    QVERIFY(play->toolTip().startsWith("Stepping"));  // the play state survived
    QVERIFY(Timer(w, "steppingTimer")->isActive());
    QVERIFY(!Timer(w, "previewTimer")->isActive());
  }

  // Opening a file while stepping freezes play. The red still makes a one-frame video whose colour
  // shows where the picture lands in the area.
  void openVideoAndSlide() {
    QTemporaryDir dir;
    QImage still(160, 128, QImage::Format_RGB888);
    still.fill(Qt::red);
    const QString path = dir.filePath("still.png");
    QVERIFY(still.save(path));
    KalcastWindow w(Options());
    w.show();
    QTest::mouseClick(Button(w, "playPause"), Qt::LeftButton);
    w.openVideoFile(path);
    QCOMPARE(w.windowTitle(), QString("still.png"));
    auto* slider = w.findChild<QSlider*>("position");
    QCOMPARE(slider->maximum(), 1);  // 0..frame count
    QCOMPARE(slider->value(), 0);
    QVERIFY(Button(w, "playPause")->toolTip().startsWith("Frozen"));
    QVERIFY(!Timer(w, "steppingTimer")->isActive());
    QCOMPARE(w.core().pictureArea().pixelColor(80, 64), QColor(Qt::red));
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(w.core().stepper().position(), 1);
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(w.core().stepper().position(), 0);

    // Keep aspect: the 160 x 128 still fills the sent columns with bands above and below.
    Action(w, "keepAspect")->trigger();
    QCOMPARE(w.core().pictureArea().pixelColor(80, 64), QColor(Qt::red));
    QCOMPARE(w.core().pictureArea().pixelColor(80, 10), QColor(Qt::black));
    QCOMPARE(w.core().pictureArea().pixelColor(10, 64), QColor(Qt::black));
    // A second trigger turns keep aspect off again, and the still once more covers the whole area,
    // column 10 included.
    Action(w, "keepAspect")->trigger();
    QCOMPARE(w.core().pictureArea().pixelColor(10, 64), QColor(Qt::red));

    Action(w, "crawl")->trigger();
    QVERIFY(w.core().crawl().on());
    Action(w, "crawl")->trigger();
    QVERIFY(!w.core().crawl().on());

    // An unreadable file: said so, frame count 0, the window goes on.
    const QString junk = dir.filePath("junk.mpg");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a video");
    f.close();
    w.openVideoFile(junk);
    QCOMPARE(w.windowTitle(), QString("junk.mpg"));
    QVERIFY(w.statusText().contains("junk.mpg"));
    QCOMPARE(slider->maximum(), 0);
  }

  // With a camera device that does not exist, the failure must reach the status text with the
  // device path, and the camera controls must still come up.
  void missingCameraIsReported() {
    kal::KalcastOptions options = Options();
    options.cameraInput = "v4l2:/dev/no-such-camera";
    KalcastWindow w(options);
    Action(w, "camera")->trigger();
    QVERIFY(w.statusText().contains("camera"));
    // Cut short in the narrow window, whole in the tooltip, never widening it.
    auto* notice = w.findChild<QLabel*>("notice");
    QCOMPARE(notice->toolTip(), w.statusText());
    QVERIFY(w.statusText().contains("/dev/no-such-camera"));
    QCOMPARE(notice->minimumSizeHint().width(), 0);
    // isVisibleTo is used because the window is never shown in this test; it tells whether the
    // button would show along with the window.
    QVERIFY(Button(w, "videoSource")->isVisibleTo(&w));
  }
};

// Generates main, which creates the QApplication the widgets need and runs each private slot as a
// test.
QTEST_MAIN(KalcastWindowTest)
#include "kalcast_window_test.moc"
