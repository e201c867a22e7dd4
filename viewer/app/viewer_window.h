// The movie viewer's main window: replays a movie file with a timer, draws the
// decoded picture at one of two sizes and copies the screen corner to the
// clipboard on every tick. The playback logic lives in ViewerCore.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "platform/dialogs/status_line.h"
#include "viewer/app/clipboard_copy.h"
#include "viewer/playback/viewer_core.h"

class QAction;
class QLabel;
class QPushButton;
class QSlider;

namespace kal {

class ViewerCanvas;
class PictureDialog;

class ViewerWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit ViewerWindow(QWidget* parent = nullptr);
  ~ViewerWindow() override;

  // Start-up: asks for a file with the file dialog; cancelling leaves the
  // viewer with no file loaded.
  void askForFirstFile();
  // Start-up with no file.
  void startWithoutFile();
  // Starts the timer once the first file is chosen (or the choice cancelled).
  void startTicking();

  // Reads and shows a movie file. Returns an empty string on success, else
  // the reason; the file that was playing then stays.
  QString loadFile(const QString& path);
  // "Open": the file dialog, then loadFile with a message box on refusal.
  void openFile();

  // One timer tick: decode, draw, copy to the clipboard, move the position.
  void tick();

  void chooseSpeed(ReplaySpeed speed);
  void chooseSmall();
  void chooseLarge();
  PictureDialog* openPictureDialog();
  void showHelp();
  void showAbout();

  // File > Export picture and Export movie once the file is chosen: the
  // picture as last drawn, and every picture of one loop with the current
  // averaging, picture settings, size and speed. Return "" or the reason.
  QString exportPicture(const QString& path);
  QString exportMovie(const QString& path);
  // The picture as last drawn, at the size drawn.
  const QImage& shownPicture() const { return shown_; }

  ViewerCore& core() { return core_; }
  QTimer& timer() { return timer_; }
  ViewerCanvas* pictureArea() const { return picture_; }
  QSlider* positionSlider() const { return positionSlider_; }
  QSlider* averagingSlider() const { return averagingSlider_; }
  QLabel* positionLabel() const { return positionLabel_; }
  QLabel* statusLabel() const { return statusLabel_; }
  QLabel* averagingLabel() const { return averagingLabel_; }
  QPushButton* playButton() const { return playButton_; }
  ClipboardCopier& clipboardCopier() { return clipboard_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildControls();
  void buildMenu();
  void sliderMoved(PlaybackSlider slider, int value);
  void togglePlay();
  void showStatus();
  void setPositionRange();
  void exposed();
  void draw();
  QString chooseFile();
  void askExportPicture();
  void askExportMovie();
  void reportExport(const QString& error, const QString& done);
  bool isTheMovieFile(const QString& path) const;

  ViewerCore core_;
  ClipboardCopier clipboard_;
  QTimer timer_;
  ViewerCanvas* picture_ = nullptr;
  QPushButton* playButton_ = nullptr;
  QLabel* positionLabel_ = nullptr;
  QSlider* positionSlider_ = nullptr;
  StatusLine* statusLabel_ = nullptr;
  QLabel* averagingLabel_ = nullptr;
  QSlider* averagingSlider_ = nullptr;
  QList<QPointer<PictureDialog>> pictureDialogs_;
  QImage shown_;
};

}  // namespace kal
