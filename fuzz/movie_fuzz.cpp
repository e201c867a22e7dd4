// Any bytes as a movie file: the viewer's reader loads them, then the picture
// window is decoded and drawn at a position and averaging count taken from the
// input's first bytes (any values, in range or not).
//
// Input: [averaging][position low][position high][brightness][contrast] file...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/movie_reader.h"
#include "fuzz/fuzz_input_file.h"
#include "viewer/decode/view_pictures.h"
#include "viewer/decode/window_decoder.h"

namespace {

constexpr std::size_t kParameterBytes = 5;

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kParameterBytes) return -1;
  // Signed on purpose: negative and oversized counts and positions must be safe.
  const int averaging = static_cast<std::int8_t>(data[0]);
  const int position = static_cast<std::int16_t>(data[1] | (data[2] << 8));
  const int brightness = static_cast<std::int8_t>(data[3]) * 2;
  const int contrast = data[4] * 2;
  data += kParameterBytes;
  size -= kParameterBytes;

  static kal::fuzz::InputFile file;
  const kal::MovieReadResult read = kal::readMovieFile(file.write(data, size));
  check(read.ok || !read.error.empty());
  if (!read.ok) return 0;
  const kal::LoadedMovie& movie = read.movie;
  check(movie.fileLength == size);
  check(movie.data.size() == kal::movieLoadedLength(size));

  static kal::WindowDecoder decoder;
  // The fuzzed position, then the last one the averaging allows (whose window
  // reaches furthest into the data).
  const int last = movie.positionCount - std::clamp(averaging, kal::kMinAveraging, kal::kMaxAveraging);
  for (const int at : {position, last}) {
    const int used = decoder.decode(movie, at, averaging, brightness, contrast);
    check(used >= 0);
  }
  check(decoder.display().size() == static_cast<std::size_t>(kal::kViewBufferBytes));
  const auto small = kal::smallViewPicture(decoder.display());
  const auto large = kal::largeViewPicture(decoder.display());
  check(small.size() == 3u * kal::kSmallPictureWidth * kal::kSmallPictureHeight);
  check(large.size() == 3u * kal::kLargePictureWidth * kal::kLargePictureHeight);
  return 0;
}
