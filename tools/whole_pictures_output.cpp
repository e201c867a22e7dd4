/*
 * Writes each whole picture as a six-digit numbered PNG in a folder, and rewrites pictures.csv in
 * full after every picture, one row per picture below a header. The table is written once at
 * construction, before any picture. The destructor deletes every file recorded in written_, and
 * also the folder if this object created it, unless kept_ is set.
 */
#include "tools/whole_pictures_output.h"

#include <QImage>
#include <cstdio>
#include <filesystem>

#include "tools/cli_images.h"
#include "tools/cli_support.h"

namespace kal {

namespace fs = std::filesystem;

QImage wholePictureImage(const RgbPicture& rgb) {
  QImage image(kSourceWidth, kSourceHeight, QImage::Format_RGB888);
  for (int y = 0; y < kSourceHeight; ++y) {
    // Copies kSourceHeight rows of kSourceWidth × 3 bytes each into the image's scan lines.
    std::copy(rgb.begin() + y * kSourceWidth * 3, rgb.begin() + (y + 1) * kSourceWidth * 3, image.scanLine(y));
  }
  return image;
}

WholePicturesOutput::WholePicturesOutput(std::string dir)
    : dir_(std::move(dir)), table_("number,start_s,shift_hz,clock_ppm,quality_db\n") {
  std::error_code ec;
  if (!fs::is_directory(dir_, ec)) {
    // A path that exists but is not a folder is refused. A missing folder is created and marked,
    // so the destructor may remove it.
    if (fs::exists(dir_, ec)) cli::fail(dir_, "is not a folder");
    if (!fs::create_directories(dir_, ec) || ec) cli::fail(dir_, "cannot create the folder: " + ec.message());
    created_ = true;
  }
  // The table, empty for now, shows at once whether files can be written there.
  writeTable();
}

void WholePicturesOutput::writeTable() {
  const std::string csv = (fs::path(dir_) / "pictures.csv").string();
  cli::AtomicOutputFile out(csv);
  out.write(table_.data(), table_.size());
  out.commit();
  // The table's path is recorded once, at the front, however many times it is rewritten.
  if (written_.empty() || written_.front() != csv) written_.insert(written_.begin(), csv);
}

WholePicturesOutput::~WholePicturesOutput() {
  if (kept_) return;
  std::error_code ec;
  for (const std::string& f : written_) fs::remove(f, ec);
  if (created_) fs::remove(dir_, ec);
}

void WholePicturesOutput::write(const WholePicture& picture) {
  char name[32];
  // Six digits with leading zeros, so picture 42 becomes 000042.png.
  std::snprintf(name, sizeof name, "%06lld.png", picture.number);
  const std::string path = (fs::path(dir_) / name).string();
  cli::writeImage(wholePictureImage(picture.rgb), path);
  written_.push_back(path);
  char row[160];
  std::snprintf(row, sizeof row, "%lld,%.4f,%.2f,%.1f,%.1f\n", picture.number, picture.startSeconds, picture.shiftHz,
                picture.ppm, picture.quality);
  table_ += row;
  writeTable();
  ++count_;
}

}  // namespace kal
