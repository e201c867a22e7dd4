/*
 * Manages the numbered picture files of one run in a folder. The constructor makes the folder when
 * it is missing and records the numbered files already there, failing if any exist and replace is
 * not set. write adds each picture and remembers the ones that are new to the folder. Unless
 * keep() was called first, the destructor removes only those new files, and the folder too if the
 * run made it. Callers must call keep() after the last write for the pictures to stay.
 */
#include "tools/picture_folder.h"

#include <QImage>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/cli_images.h"
#include "tools/cli_support.h"

namespace kal::cli {

namespace fs = std::filesystem;

namespace {

// "000001.png": six digits, a dot and the extension.
bool isNumberedPicture(const std::string& name, const std::string& extension) {
  // For "000001.png" with extension "png" the name is 10 = 7 + 3 characters long, with the dot at
  // index 6.
  if (name.size() != 7 + extension.size() || name[6] != '.') return false;
  for (int i = 0; i < 6; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return name.compare(7, std::string::npos, extension) == 0;
}

std::string pictureName(long long number, const std::string& extension) {
  char name[32];
  // %06lld pads to six digits. A number above 999999, such as 1234567, gives "1234567.png", which
  // isNumberedPicture does not match.
  std::snprintf(name, sizeof name, "%06lld.", number);
  return name + extension;
}

}  // namespace

PictureFolder::PictureFolder(std::string dir, std::string extension, bool replace)
    : dir_(std::move(dir)), extension_(std::move(extension)) {
  std::error_code ec;
  if (!fs::is_directory(dir_, ec)) {
    if (fs::exists(fs::symlink_status(dir_, ec))) fail(dir_, "is not a folder");
    // create_directories returns false when it creates nothing, so both a false result and a set
    // error code count as failure.
    if (!fs::create_directories(dir_, ec) || ec) fail(dir_, "cannot create the folder: " + ec.message());
    madeFolder_ = true;
  }
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (isNumberedPicture(name, extension_)) before_.insert(name);
  }
  if (ec) fail(dir_, "cannot read the folder: " + ec.message());
  if (!before_.empty() && !replace) {
    fail(dir_, "already holds numbered pictures (" + *before_.begin() +
                   " ...): give --force to replace them, or another folder");
  }
  // A probe shows at once whether pictures can be written there.
  AtomicOutputFile probe((fs::path(dir_) / pictureName(1, extension_)).string());
}

PictureFolder::~PictureFolder() {
  if (kept_) return;
  std::error_code ec;
  for (const std::string& f : created_) fs::remove(f, ec);
  if (madeFolder_) fs::remove(dir_, ec);  // only when it is empty again
}

void PictureFolder::write(const QImage& image, long long number) {
  const std::string name = pictureName(number, extension_);
  const std::string path = (fs::path(dir_) / name).string();
  // A name that was already there before the run is never added to created_, so the destructor
  // leaves the user's replaced file in place.
  const bool added = !before_.count(name);
  writeImage(image, path);
  if (added) created_.push_back(path);
  ++count_;
}

}  // namespace kal::cli
