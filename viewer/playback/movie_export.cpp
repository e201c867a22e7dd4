/*
 * Replays one loop of the viewer's playback into a video file. Each picture is decoded at the
 * current position by a single WindowDecoder, whose running averages carry from picture to
 * picture. The position then advances and wraps as on a playing tick, and the display is scaled to
 * the small or large size and handed to VideoWriter. A progress callback may stop the export after
 * any picture.
 */
#include "viewer/playback/movie_export.h"

#include <algorithm>

#include "platform/video/video_writer.h"
#include "viewer/decode/view_pictures.h"
#include "viewer/decode/window_decoder.h"

namespace kal {

int exportPictureCount(const LoadedMovie& movie, int averaging) {
  // For example, 48 positions with 4 frames averaged give 45 pictures. The max keeps one picture
  // for short files, whose position count can be negative.
  return std::max(1, movie.positionCount - averaging + 1);
}

bool exportMovie(const LoadedMovie& movie, const MovieExportSettings& settings, const std::string& path,
                 const ExportProgress& progress, std::string* error) {
  const int width = settings.large ? kLargePictureWidth : kSmallPictureWidth;
  const int height = settings.large ? kLargePictureHeight : kSmallPictureHeight;
  VideoWriter writer;
  if (!writer.open(path, width, height, settings.frameMs, error)) return false;
  WindowDecoder decoder;
  const int total = exportPictureCount(movie, settings.averaging);
  int position = 0;
  for (int n = 1; n <= total; ++n) {
    // The viewer's tick while playing: decode, move on, wrap after the last.
    position = decoder.decode(movie, position, settings.averaging, settings.brightness, settings.contrast);
    ++position;
    if (position > movie.positionCount - 1) position = 0;
    const auto& display = decoder.display();
    const std::vector<std::uint8_t> picture = settings.large ? largeViewPicture(display) : smallViewPicture(display);
    if (!writer.write(picture, error)) return false;
    if (progress && !progress(n, total)) {
      // A stopped export abandons the writer so no partial video is kept; the tests check that an
      // existing file at the path is left as it was.
      writer.abandon();
      if (error) *error = "stopped";
      return false;
    }
  }
  return writer.finish(error);
}

}  // namespace kal
