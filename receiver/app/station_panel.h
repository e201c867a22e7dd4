// The receiving station beside the two-picture receiver: the waterfall with
// its carrier markers and the input level; "Auto tune" with the shift readout
// and lock indicator; the newest whole picture; and the auto-save gallery.
// The window hands it the input's samples as they arrive and every capture
// block before the receiver chain processes it; it tells the window which
// channel shift the mixer takes off while auto tune is on.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "receiver/station/auto_reception.h"
#include "receiver/station/gallery_policy.h"
#include "receiver/app/whole_picture_view.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QMenu;

namespace kal {

class GallerySaver;
class GalleryStrip;
class LevelMeter;
class WaterfallView;

// Where the whole picture is shown: not at all (the two-picture area alone),
// beside the two-picture area, or in its place.
enum class WholeLayout { TwoPictures, Beside, Instead };

struct StationOptions {
  bool autoTune = true;
  bool autoSave = true;
  QString galleryFolder;  // empty: nothing is saved
  double threshold = kDefaultGalleryThreshold;
  WholeLayout layout = WholeLayout::TwoPictures;
  PictureZoom zoom = PictureZoom::Two;
  friend bool operator==(const StationOptions&, const StationOptions&) = default;
};

class StationPanel : public QWidget {
  Q_OBJECT

 public:
  explicit StationPanel(std::unique_ptr<AutoReception> reception, QWidget* parent = nullptr);
  ~StationPanel() override;

  void setOptions(const StationOptions& options);
  StationOptions options() const;
  void setAutoTune(bool on);
  bool autoTune() const;
  // Saving on or off, and where to (either resumes a paused gallery).
  void setAutoSave(bool on);
  void setGalleryFolder(const QString& folder);
  void setThreshold(double threshold);
  void setLayout(WholeLayout layout);
  WholeLayout wholeLayout() const { return layout_; }
  void setZoom(PictureZoom zoom);

  // The "View" and "Gallery" menus, for the window's menu bar.
  QMenu* viewMenu() const { return viewMenu_; }
  QMenu* galleryMenu() const { return galleryMenu_; }
  QAction* layoutAction(WholeLayout layout) const;
  QAction* zoomAction(PictureZoom zoom) const;

  // Samples of the input as they arrive: waterfall and level meter.
  void inputSamples(std::span<const std::int16_t> samples);
  // A new input starts: picture times count from now.
  void inputStarted();
  // One capture block, before the receiver chain: automatic reception, whole
  // pictures, the gallery. Returns the channel shift the mixer takes off
  // besides the manual tuning (0 with auto tune off).
  double receiveBlock(std::span<const std::int16_t> block);
  double mixerShift() const;

  // The newest whole picture fitted into the two-picture area (288 x 192), for
  // the layout that shows it there; null before the first.
  QImage areaPicture() const;

  // Waits for the pictures still being written.
  void finish();
  // A picture could not be saved during this run.
  bool saveFailed() const { return saveFailed_; }
  bool hasDecoder() const { return reception_ != nullptr; }

  WaterfallView* waterfall() const { return waterfall_; }
  LevelMeter* levelMeter() const { return level_; }
  WholePictureView* wholeView() const { return whole_; }
  GalleryStrip* gallery() const { return strip_; }
  QCheckBox* autoTuneBox() const { return autoTune_; }
  QString readoutText() const;
  QString lockText() const;
  TuningStatus tuning() const { return tuning_; }
  long long picturesReceived() const { return received_; }

  // Replaces the wall clock that picture times count from (tests).
  void setClock(std::function<GalleryPolicy::Clock::time_point()> now) { now_ = std::move(now); }

 signals:
  void statusMessage(const QString& text);
  // The user changed an option in the window.
  void optionsChanged();

 private:
  void showTuning();
  void picturesDone();
  void onSaveFailed(const QString& folder, const QString& error);
  void buildMenus();
  void chooseFolder();
  void chooseThreshold();
  void refreshGallery();

  std::unique_ptr<AutoReception> reception_;
  GalleryPolicy policy_;
  GallerySaver* saver_ = nullptr;
  QString folder_;
  bool autoSave_ = true;
  bool autoTuneWanted_ = true;  // kept while this build has no decoder
  WholeLayout layout_ = WholeLayout::TwoPictures;
  TuningStatus tuning_;
  std::vector<StationPicture> done_;
  QImage newest_;
  mutable QImage area_;  // newest_ fitted into the two-picture area, once asked for
  std::function<GalleryPolicy::Clock::time_point()> now_;
  GalleryPolicy::Clock::time_point inputStart_;
  bool saveFailed_ = false;
  long long received_ = 0;

  WaterfallView* waterfall_ = nullptr;
  LevelMeter* level_ = nullptr;
  QCheckBox* autoTune_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* lock_ = nullptr;
  WholePictureView* whole_ = nullptr;
  GalleryStrip* strip_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QMenu* galleryMenu_ = nullptr;
  QActionGroup* layouts_ = nullptr;
  QActionGroup* zooms_ = nullptr;
  QAction* autoSaveAction_ = nullptr;
};

}  // namespace kal
