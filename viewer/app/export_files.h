// kalshow's File > Export: the shown picture as a PNG, and the movie replayed
// into a video file with its progress shown.
#pragma once

#include <QImage>
#include <QString>

#include "viewer/playback/movie_export.h"

class QWidget;

namespace kal {

// Writes `picture` to `path` (PNG, or another format by the extension Qt
// knows), replacing the file whole or not at all. Returns "" or the reason.
QString savePicture(const QImage& picture, const QString& path);

// Runs the export with a progress dialog under `parent` that can stop it.
// Returns "" or the reason.
QString exportMovieWithProgress(QWidget* parent, const LoadedMovie& movie, const MovieExportSettings& settings,
                                const QString& path);

// The file dialogs' filters for the two exports.
extern const char* const kPictureExportFilter;
extern const char* const kMovieExportFilter;

}  // namespace kal
