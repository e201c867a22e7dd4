// What kalvue remembers between runs (QSettings): the input device chosen in
// the window, the station's options (auto tune, auto-save on or off, its
// folder and threshold, the whole picture's layout and zoom) and the window's
// place. The two-picture receiver's own controls are never stored: they start
// from their start values every time.
#pragma once

#include <QByteArray>
#include <QString>

#include "receiver/app/station_panel.h"

class QSettings;

namespace kal {

// The default gallery: "Kalvox" in the user's pictures folder.
QString defaultGalleryFolder();

StationOptions loadStationOptions(const QSettings& settings);
void saveStationOptions(QSettings& settings, const StationOptions& options);

QString loadInputDevice(const QSettings& settings);
void saveInputDevice(QSettings& settings, const QString& id);
QByteArray loadWindowGeometry(const QSettings& settings);
void saveWindowGeometry(QSettings& settings, const QByteArray& geometry);

// The options to store at the end of a run: those the user changed in the
// window; for the others what was stored before, so that options given on
// the command line hold for their run only.
StationOptions optionsToStore(const StationOptions& stored, const StationOptions& started, const StationOptions& now);

}  // namespace kal
