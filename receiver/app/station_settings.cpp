/*
 * Reads and writes the station's options, the input device and the window geometry in a QSettings
 * store under fixed keys. Layout and zoom are stored as names and read back through byName, which
 * gives the default for a missing or unknown name. Loading keeps each field's default when the
 * stored value is absent or unusable. optionsToStore merges the fields changed during a run over
 * what was stored before.
 */
#include "receiver/app/station_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace kal {

namespace {

const char* const kAutoTune = "station/autoTune";
const char* const kAutoSave = "gallery/autoSave";
const char* const kFolder = "gallery/folder";
const char* const kThreshold = "gallery/threshold";
const char* const kLayout = "view/layout";
const char* const kZoom = "view/zoom";
const char* const kDevice = "input/device";
const char* const kGeometry = "window/geometry";

// The order must match the enum values, since byName returns an index cast to the enum and saving
// indexes these arrays by the enum.
const char* const kLayoutNames[] = {"two-pictures", "beside", "instead"};
const char* const kZoomNames[] = {"1x", "2x", "4x", "fit"};

// A missing key reads as an empty string, which matches no name and so returns the fallback.
template <typename E, std::size_t N>
E byName(const QString& name, const char* const (&names)[N], E fallback) {
  for (std::size_t i = 0; i < N; ++i)
    if (name == QLatin1String(names[i])) return static_cast<E>(i);
  return fallback;
}

}  // namespace

QString defaultGalleryFolder() {
  QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty()) pictures = QDir::homePath();
  return QDir(pictures).filePath(QStringLiteral("Kalvox"));
}

StationOptions loadStationOptions(const QSettings& settings) {
  StationOptions o;
  o.autoTune = settings.value(kAutoTune, o.autoTune).toBool();
  o.autoSave = settings.value(kAutoSave, o.autoSave).toBool();
  o.galleryFolder = settings.value(kFolder, defaultGalleryFolder()).toString();
  // A stored empty folder also falls back to the default, not only a missing key.
  if (o.galleryFolder.isEmpty()) o.galleryFolder = defaultGalleryFolder();
  bool ok = false;
  // Text such as "loud" fails the conversion; NaN or infinity is also rejected, and the default
  // threshold stays.
  const double threshold = settings.value(kThreshold, o.threshold).toDouble(&ok);
  if (ok && std::isfinite(threshold)) o.threshold = threshold;
  o.layout = byName(settings.value(kLayout).toString(), kLayoutNames, o.layout);
  o.zoom = byName(settings.value(kZoom).toString(), kZoomNames, o.zoom);
  return o;
}

void saveStationOptions(QSettings& settings, const StationOptions& o) {
  settings.setValue(kAutoTune, o.autoTune);
  settings.setValue(kAutoSave, o.autoSave);
  settings.setValue(kFolder, o.galleryFolder);
  settings.setValue(kThreshold, o.threshold);
  settings.setValue(kLayout, QLatin1String(kLayoutNames[static_cast<int>(o.layout)]));
  settings.setValue(kZoom, QLatin1String(kZoomNames[static_cast<int>(o.zoom)]));
}

QString loadInputDevice(const QSettings& settings) { return settings.value(kDevice).toString(); }
void saveInputDevice(QSettings& settings, const QString& id) { settings.setValue(kDevice, id); }
QByteArray loadWindowGeometry(const QSettings& settings) { return settings.value(kGeometry).toByteArray(); }
void saveWindowGeometry(QSettings& settings, const QByteArray& geometry) { settings.setValue(kGeometry, geometry); }

// A field comes from now only if it differs from started. For example, threshold stored 8, started
// 3, now 3 gives 8.
StationOptions optionsToStore(const StationOptions& stored, const StationOptions& started, const StationOptions& now) {
  StationOptions o = stored;
  if (now.autoTune != started.autoTune) o.autoTune = now.autoTune;
  if (now.autoSave != started.autoSave) o.autoSave = now.autoSave;
  if (now.galleryFolder != started.galleryFolder) o.galleryFolder = now.galleryFolder;
  if (now.threshold != started.threshold) o.threshold = now.threshold;
  if (now.layout != started.layout) o.layout = now.layout;
  if (now.zoom != started.zoom) o.zoom = now.zoom;
  return o;
}

}  // namespace kal
