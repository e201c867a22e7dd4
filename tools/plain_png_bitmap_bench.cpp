// Reading the picture files kalvox encode sends: the plain PNG reader against
// Qt's reading and conversion, over the four test pictures written as PNG
// files (time per picture).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/picture_signal.h"
#include "quality/test_pictures.h"
#include "tools/picture_period.h"
#include "tools/plain_png_bitmap.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

// The test pictures as 8-bit RGB PNG files in a temporary folder, removed at exit.
class PictureFiles {
 public:
  // Makes a unique folder under the system temp directory and writes each test picture into it as
  // a non-interlaced 8-bit RGB PNG. It aborts if the folder cannot be made, since neither
  // benchmark can run without the files.
  PictureFiles() {
    std::string pattern = (fs::temp_directory_path() / "kal_png_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    for (const std::string& name : quality::testPictureNames()) {
      const std::vector<std::uint8_t> rgb = quality::drawTestPicture(name);
      files_.push_back((dir_ / (name + ".png")).string());
      std::FILE* out = std::fopen(files_.back().c_str(), "wb");
      png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
      png_infop info = png_create_info_struct(png);
      png_init_io(png, out);
      png_set_IHDR(png, info, kSourceWidth, kSourceHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      std::vector<png_bytep> rows;
      // Each row pointer points into the drawn picture, with rows kCaptureRowBytes apart. The
      // const_cast is there only because png_set_rows takes non-const pointers.
      for (int y = 0; y < kSourceHeight; ++y) rows.push_back(const_cast<png_bytep>(&rgb[y * kCaptureRowBytes]));
      png_set_rows(png, info, rows.data());
      png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
      png_destroy_write_struct(&png, &info);
      std::fclose(out);
    }
  }
  ~PictureFiles() { fs::remove_all(dir_); }
  const std::vector<std::string>& files() const { return files_; }

 private:
  fs::path dir_;
  std::vector<std::string> files_;
};

// A function-local static, so the files are written once, on first use by either benchmark, and
// both share them. Its destructor removes them when statics are destroyed at exit.
const PictureFiles& pictureFiles() {
  static const PictureFiles files;
  return files;
}

// Cycles through the files one per iteration, so both readers see the same mix of pictures.
// DoNotOptimize keeps each result from being discarded, and counting one item per iteration makes
// the report give pictures per second.
template <class Read>
void readPictures(benchmark::State& state, Read read) {
  const auto& files = pictureFiles().files();
  std::size_t i = 0;
  for (auto _ : state) {
    auto bitmap = read(files[i]);
    benchmark::DoNotOptimize(bitmap);
    i = (i + 1) % files.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void PlainPng(benchmark::State& state) {
  readPictures(state, [](const std::string& file) { return plainPngBitmap(file); });
}
BENCHMARK(PlainPng);

// Qt's path for the same files, for comparison with PlainPng.
void QtReader(benchmark::State& state) {
  readPictures(state, [](const std::string& file) { return qtPictureBitmap(file); });
}
BENCHMARK(QtReader);

}  // namespace
}  // namespace kal
