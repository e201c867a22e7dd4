// The folder of numbered pictures that `decode --png-dir` and `view --png-dir`
// write: 000001.png, 000002.png, ... A run only ever removes what it created
// itself: when it fails or is stopped, the pictures it added and a folder it
// made go again, and the user's own files stay as they were.
#pragma once

#include <set>
#include <string>
#include <vector>

class QImage;

namespace kal::cli {

class PictureFolder {
 public:
  // Uses `dir`, made when missing. Numbered pictures of `extension` ("png",
  // "ppm" or "bmp") already in it are refused unless `replace` is set (the
  // --force option); then those this run writes are replaced. Throws
  // CommandError.
  PictureFolder(std::string dir, std::string extension, bool replace);
  ~PictureFolder();
  PictureFolder(const PictureFolder&) = delete;
  PictureFolder& operator=(const PictureFolder&) = delete;

  // Writes picture `number` (1, 2, ...), atomically.
  void write(const QImage& image, long long number);
  // The run succeeded: everything written stays.
  void keep() { kept_ = true; }
  std::size_t count() const { return count_; }

 private:
  std::string dir_;
  std::string extension_;
  std::set<std::string> before_;      // numbered pictures there before the run
  std::vector<std::string> created_;  // files this run added
  std::size_t count_ = 0;
  bool madeFolder_ = false;
  bool kept_ = false;
};

}  // namespace kal::cli
