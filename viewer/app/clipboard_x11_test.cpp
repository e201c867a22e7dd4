// Under a private X server, kalshow replays a movie and another program reads
// the picture back from the clipboard.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <vector>

class ClipboardX11Test : public QObject {
  Q_OBJECT

 private slots:
  void xclipReadsThePicture() {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xclip = QStandardPaths::findExecutable("xclip");
    // The test is skipped, not failed, on machines without these two tools.
    if (xvfb.isEmpty() || xclip.isEmpty()) QSKIP("Xvfb or xclip is not installed");

    QTemporaryDir dir;
    const QString movie = dir.filePath("grey.49");
    {
      std::ofstream out(movie.toStdString(), std::ios::binary);
      // Every byte is 200, so the movie holds a single flat value throughout.
      const std::vector<char> data(3 * 7056, static_cast<char>(200));
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }

    // Xvfb picks a free display itself and prints its number.
    QProcess server;
    // -displayfd 1 makes Xvfb write its chosen display number to its standard output, which is
    // read below. -nolisten tcp keeps it off the network.
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    QVERIFY(server.waitForStarted());
    QString display;
    QElapsedTimer clock;
    clock.start();
    // Polls in 200 ms waits for at most 10 s until the display number line has arrived.
    while (display.isEmpty() && clock.elapsed() < 10000) {
      server.waitForReadyRead(200);
      display = QString::fromLatin1(server.readAllStandardOutput()).trimmed();
    }
    QVERIFY2(!display.isEmpty(), "Xvfb did not report a display");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + display);
    // Forcing xcb sends grabCorner down its screen-grab path rather than the window fallback.
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    // KAL_BIN names the directory that holds the kalshow executable.
    viewer.start(QDir(qEnvironmentVariable("KAL_BIN")).filePath("kalshow"), {movie});
    QVERIFY(viewer.waitForStarted());

    QImage image;
    clock.restart();
    // Every 300 ms, xclip is asked for the clipboard as PNG. The loop ends at the first reply that
    // decodes, or after 15 s.
    while (image.isNull() && clock.elapsed() < 15000) {
      QTest::qWait(300);
      QProcess reader;
      reader.setProcessEnvironment(env);
      reader.start(xclip, {"-selection", "clipboard", "-t", "image/png", "-o"});
      if (reader.waitForFinished(5000) && reader.exitCode() == 0) {
        image = QImage::fromData(reader.readAllStandardOutput(), "PNG");
      }
    }
    // Both processes are stopped before the checks, so the viewer's standard error is complete
    // when it is used as the failure message.
    viewer.terminate();
    viewer.waitForFinished(5000);
    server.terminate();
    server.waitForFinished(5000);
    QVERIFY2(!image.isNull(), qPrintable(viewer.readAllStandardError()));
    // 395 x 315 is kClipboardWidth x kClipboardHeight.
    QCOMPARE(image.size(), QSize(395, 315));
  }
};

QTEST_GUILESS_MAIN(ClipboardX11Test)
#include "clipboard_x11_test.moc"
