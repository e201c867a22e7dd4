// kalshow: replays a movie file and copies the pictures to the clipboard.
//   kalshow [FILE.49]
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/startup/startup.h"
#include "viewer/app/viewer_window.h"

int main(int argc, char** argv) {
  static const char kUsage[] =
      "usage: kalshow [FILE.49]\n"
      "Replays a movie file; without FILE the file dialog opens.\n"
      "  --help      show this help and exit\n"
      "  --version   show the version and exit\n";
  if (argc > 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (const int status = kal::answerBeforeWindow("kalshow", kUsage, argc, argv); status >= 0) return status;
  QApplication app(argc, argv);
  av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics stay off the terminal
  kal::ViewerWindow window;
  if (argc == 2) {
    window.startWithoutFile();
    const QString error = window.loadFile(QString::fromLocal8Bit(argv[1]));
    if (!error.isEmpty()) {
      std::fprintf(stderr, "kalshow: %s\n", error.toLocal8Bit().constData());
      QMessageBox::warning(&window, "Open File", error);
    }
  } else {
    window.askForFirstFile();
  }
  window.startTicking();
  window.show();
  return app.exec();
}
