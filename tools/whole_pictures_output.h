// The whole pictures of kalvox decode --pictures: DIR/000001.png, ... as each
// picture is complete, and DIR/pictures.csv with one row per picture (number,
// start time in the input, channel shift, clock difference, quality), rewritten
// whole after every picture so that it is never seen half written.
#pragma once

#include <string>
#include <vector>

#include "receiver/whole/whole_receiver.h"

class QImage;

namespace kal {

QImage wholePictureImage(const RgbPicture& rgb);

class WholePicturesOutput {
 public:
  // Creates DIR when it does not exist; throws cli::CommandError when it
  // cannot be written.
  explicit WholePicturesOutput(std::string dir);
  // Removes what this run wrote unless keep() was called.
  ~WholePicturesOutput();
  WholePicturesOutput(const WholePicturesOutput&) = delete;
  WholePicturesOutput& operator=(const WholePicturesOutput&) = delete;

  void write(const WholePicture& picture);
  void keep() { kept_ = true; }
  long long count() const { return count_; }

 private:
  void writeTable();

  std::string dir_;
  std::string table_;
  std::vector<std::string> written_;
  bool created_ = false;
  bool kept_ = false;
  long long count_ = 0;
};

}  // namespace kal
