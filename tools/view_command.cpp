// kalvox view: replays a movie file without a window and writes the picture
// as the viewer draws it after every tick.
#include <QImage>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "formats/movie_reader.h"
#include "tools/cli_support.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/picture_folder.h"
#include "viewer/decode/view_pictures.h"
#include "viewer/playback/movie_export.h"
#include "viewer/playback/viewer_core.h"
#include "platform/video/video_writer.h"

extern "C" {
#include <libavutil/log.h>
}
#include <unistd.h>

namespace kal {
namespace {

constexpr const char* kUsage =
    "usage: kalvox view IN.49 --png-dir DIR [OPTIONS]\n"
    "       kalvox view IN.49 --video OUT.mp4 [OPTIONS]\n"
    "Replays a movie file tick by tick and writes the picture drawn after each\n"
    "tick to DIR/000001.png, 000002.png, ... (288 x 110, or 513 x 192 with\n"
    "--large). A run that fails or is stopped leaves no pictures behind.\n"
    "  --average N      frames averaged, 1..16 (default 1)\n"
    "  --brightness B   0..512 (default 512)\n"
    "  --contrast C     0..20 (default 0)\n"
    "  --ticks T        ticks to run (default: every play position once)\n"
    "  --large          the Large drawing instead of the Small one\n"
    "  --format EXT     png, ppm or bmp (default png)\n"
    "  --video OUT      one loop as a video: .mp4 (H.264), .webm, .apng or .gif\n"
    "  --period MS      with --video: how long each picture shows (default 100)\n"
    "  --force          replace numbered pictures already in DIR\n";

QImage toImage(const std::vector<std::uint8_t>& rgb, int width, int height) {
  // The QImage wraps rgb without owning it; copy() gives it its own pixels, so the result outlives
  // the vector.
  return QImage(rgb.data(), width, height, width * 3, QImage::Format_RGB888).copy();
}

// One loop of the movie as a video, with a progress bar on a terminal.
void writeVideo(const ViewerCore& core, const MovieExportSettings& settings, const std::string& path) {
  // The name's extension is checked before any libav call, so a bad name fails without producing
  // output.
  if (!videoKindOf(path)) cli::fail(path, "the name should end in .mp4, .webm, .apng, .png or .gif");
  // Holds libav's own messages down to errors, so they do not break into the progress line.
  av_log_set_level(AV_LOG_ERROR);
  // The "\r" progress line is drawn only on a terminal. The closing newline there keeps the next
  // message off that line.
  const bool terminal = ::isatty(STDERR_FILENO);
  std::string error;
  const bool ok = exportMovie(
      core.movie(), settings, path,
      [&](int written, int total) {
        if (terminal) std::fprintf(stderr, "\rkalvox view: %d of %d pictures", written, total);
        return true;
      },
      &error);
  if (terminal) std::fputs("\n", stderr);
  if (!ok) cli::fail(path, error);
  // The count printed comes from exportPictureCount for the same averaging, not from the progress
  // callback.
  std::printf("kalvox view: %d pictures in %s\n", exportPictureCount(core.movie(), settings.averaging), path.c_str());
}

int view(int argc, char** argv) {
  const cli::ParsedArgs args = cli::parseArgs(argc, argv, optionsOf("view"));
  if (args.helpRequested) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.positional.size() != 1) {
    cli::fail("", "expects one movie file: kalvox view IN.49 --png-dir DIR");
  }
  const std::string dir = args.value("--png-dir").value_or("");
  const std::string video = args.value("--video").value_or("");
  // "--video" given without a name is caught here, before the more general check for a missing
  // output.
  if (args.has("--video") && video.empty()) cli::fail("--video", "needs the video file's name");
  // At least one output is needed: a picture folder, a video, or both.
  if (dir.empty() && video.empty()) cli::fail("--png-dir", "needs the folder for the pictures");
  // intValue takes a name, a default, a minimum and a maximum; here the period is 100 by default
  // and 10..60000 otherwise.
  const int periodMs = static_cast<int>(args.intValue("--period", 100, 10, 60000));
  const int averaging = static_cast<int>(args.intValue("--average", 1, kMinAveraging, kMaxAveraging));
  const int brightness =
      static_cast<int>(args.intValue("--brightness", kStartViewerBrightness, 0, kMaxViewerBrightness));
  const int contrast = static_cast<int>(args.intValue("--contrast", kStartViewerContrast, 0, kMaxViewerContrast));
  const std::string format = args.value("--format").value_or("png");
  if (format != "png" && format != "ppm" && format != "bmp") {
    cli::fail("--format", "expects png, ppm or bmp, not '" + format + "'");
  }

  const std::string& path = args.positional.front();
  MovieReadResult read = readMovieFile(path);
  // Reading errors are reported with an empty subject; the error text itself names the problem.
  if (!read.ok) cli::fail("", read.error);

  ViewerCore core;
  core.moveSlider(PlaybackSlider::Averaging, averaging);
  core.loadMovie(path, std::move(read.movie));
  movePictureSlider(core.picture(), PictureSlider::Brightness, brightness);
  movePictureSlider(core.picture(), PictureSlider::Contrast, contrast);
  const bool large = args.has("--large");
  // By default every window the averaging allows, once: positions 0 .. P - n.
  const long oneLoop = std::max(1, core.positionCount() - averaging + 1);
  const long ticks = args.intValue("--ticks", oneLoop, 1, 1000000);

  // The video is written before any picture folder is made. With only --video, the command returns
  // here and never touches DIR.
  if (!video.empty()) {
    writeVideo(core, {averaging, brightness, contrast, large, periodMs}, video);
    if (dir.empty()) return 0;
  }

  // Per the usage text, a run that fails or is stopped leaves no pictures behind. keep() is
  // reached only after every tick has written its picture.
  cli::PictureFolder folder(dir, format, args.has("--force"));
  for (long t = 1; t <= ticks; ++t) {
    // Checked before each tick, so a stop request ends the loop before the next picture is drawn.
    cli::checkStopped();
    core.tick();
    const auto& display = core.decoder().display();
    const QImage image = large ? toImage(largeViewPicture(display), kLargePictureWidth, kLargePictureHeight)
                               : toImage(smallViewPicture(display), kSmallPictureWidth, kSmallPictureHeight);
    folder.write(image, t);
    // Progress goes to standard error only on runs of 1000 ticks or more, once every 1000
    // pictures.
    if (ticks >= 1000 && t % 1000 == 0) {
      std::fprintf(stderr, "kalvox view: %ld of %ld pictures\n", t, ticks);
    }
  }
  folder.keep();
  std::printf("kalvox view: %ld pictures in %s\n", ticks, dir.c_str());
  // A window reads averaging + 1 frames, so with the default averaging of 1 a movie needs at least
  // 2 frames. A one-frame file warns but still exits 0.
  if (core.movie().loadedLength < static_cast<std::uint64_t>(averaging + 1) * kFrameBytes) {
    std::fprintf(stderr,
                 "kalvox view: %s has %llu bytes, less than the %d frames a window reads; "
                 "the missing part is shown as spaces\n",
                 path.c_str(), static_cast<unsigned long long>(core.movie().fileLength), averaging + 1);
  }
  return 0;
}

}  // namespace

int runView(int argc, char** argv) {
  return cli::runCommand("view", [&] { return view(argc, argv); });
}

}  // namespace kal
