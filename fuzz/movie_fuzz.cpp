// Any bytes as a movie file: the viewer's reader loads them, and the viewer's
// playback decodes and draws the picture window at a position, averaging
// count, brightness and contrast taken from the input's first bytes (any
// values, in range or not), playing on to the last position and past it.
//
// Input: [averaging][position low][position high][brightness][contrast] file...
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/movie_reader.h"
#include "fuzz/fuzz_input_file.h"
#include "viewer/decode/picture_settings.h"
#include "viewer/decode/view_pictures.h"
#include "viewer/playback/viewer_core.h"

namespace {

constexpr std::size_t kParameterBytes = 5;

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kParameterBytes) return -1;
  // Signed on purpose: negative and oversized values must be safe too.
  const int averaging = static_cast<std::int8_t>(data[0]);
  const int position = static_cast<std::int16_t>(data[1] | (data[2] << 8));
  const int brightness = static_cast<std::int8_t>(data[3]) * 3;
  const int contrast = static_cast<std::int8_t>(data[4]) * 3;
  data += kParameterBytes;
  size -= kParameterBytes;

  static kal::fuzz::InputFile file;
  const std::string& path = file.write(data, size);
  kal::MovieReadResult read = kal::readMovieFile(path);
  check(read.ok || !read.error.empty());
  if (!read.ok) return 0;
  check(read.movie.fileLength == size);
  check(read.movie.data.size() == kal::movieLoadedLength(size));

  kal::ViewerCore core;
  core.loadMovie(path, std::move(read.movie));
  kal::movePictureSlider(core.picture(), kal::PictureSlider::Brightness, brightness);
  kal::movePictureSlider(core.picture(), kal::PictureSlider::Contrast, contrast);
  core.moveSlider(kal::PlaybackSlider::Averaging, averaging);
  core.moveSlider(kal::PlaybackSlider::Position, position);
  core.togglePlay();
  core.tick();
  // The last position and the step past it.
  core.moveSlider(kal::PlaybackSlider::Position, core.positionCount());
  core.tick();
  core.tick();
  check(core.position() >= 0);

  const auto& display = core.decoder().display();
  check(display.size() == static_cast<std::size_t>(kal::kViewBufferBytes));
  check(kal::smallViewPicture(display).size() == 3u * kal::kSmallPictureWidth * kal::kSmallPictureHeight);
  check(kal::largeViewPicture(display).size() == 3u * kal::kLargePictureWidth * kal::kLargePictureHeight);
  return 0;
}
