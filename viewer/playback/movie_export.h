// A movie file replayed into a video file: every picture the viewer shows in
// one loop (play positions 0 .. P - n, one tick each, from cleared running
// averages, as `kalvox view` draws them), with the given averaging and picture
// settings, each shown for one timer period.
#pragma once

#include <functional>
#include <string>

#include "formats/movie_reader.h"

namespace kal {

struct MovieExportSettings {
  int averaging = 1;
  int brightness = 512;
  int contrast = 0;
  bool large = false;  // the Large drawing, 513 x 192, instead of 288 x 110
  int frameMs = 100;
};

// How many pictures one loop holds: max(1, P - n + 1).
int exportPictureCount(const LoadedMovie& movie, int averaging);

// Told after each picture written; returning false stops the export.
using ExportProgress = std::function<bool(int written, int total)>;

// Writes the video (its kind by the extension of `path`, see VideoWriter).
// False with the reason on failure or when stopped; nothing is left then.
bool exportMovie(const LoadedMovie& movie, const MovieExportSettings& settings, const std::string& path,
                 const ExportProgress& progress, std::string* error);

}  // namespace kal
