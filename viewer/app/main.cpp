// kalshow: replays a movie file and copies the pictures to the clipboard.
//   kalshow [FILE.49]
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

#include "viewer/app/viewer_window.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 ||
                                  std::strcmp(argv[1], "-h") == 0))) {
    std::fputs("usage: kalshow [FILE.49]\n"
               "Replays a movie file; without FILE the file dialog opens.\n",
               argc > 2 ? stderr : stdout);
    return argc > 2 ? 2 : 0;
  }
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
