// The pictures of kalvox decode, drawn and encoded with Qt.
#include <QImage>
#include <optional>

#include "receiver/picture/receiver_image.h"
#include "receiver/whole/whole_receiver.h"
#include "tools/cli_images.h"
#include "tools/decode_pictures.h"
#include "tools/picture_folder.h"
#include "tools/whole_pictures_output.h"

namespace kal {
namespace {

class QtDecodePictures final : public DecodePictures {
 public:
  // Folders are made in the constructor, --png-dir before --pictures, so a bad folder name fails
  // before any buffer is read.
  explicit QtDecodePictures(const DecodePictureRequest& request) : png_(request.png), size_(request.size) {
    if (request.pngDir) folder_.emplace(*request.pngDir, "png", request.replace);
    if (request.wholeDir) whole_.emplace(*request.wholeDir);
  }

  void drawn(const DisplayBuffer& display, long long number) override {
    // Without --png-dir, the drawn pictures are ignored.
    if (folder_) folder_->write(drawnImage(display, size_), number);
  }
  void whole(const WholePicture& picture) override {
    if (whole_) whole_->write(picture);
  }
  // --png is encoded only now, from the final display. keep then tells both folders to retain what
  // was written.
  void finish(const DisplayBuffer& display) override {
    if (png_) cli::writeImage(drawnImage(display, size_), *png_);
    if (folder_) folder_->keep();
    if (whole_) whole_->keep();
  }
  // The counts are zero for folders that were not requested.
  long long folderCount() const override { return folder_ ? static_cast<long long>(folder_->count()) : 0; }
  long long wholeCount() const override { return whole_ ? whole_->count() : 0; }

 private:
  std::optional<std::string> png_;
  ScreenSize size_;
  std::optional<cli::PictureFolder> folder_;
  std::optional<WholePicturesOutput> whole_;
};

}  // namespace

std::unique_ptr<DecodePictures> openDecodePictures(const DecodePictureRequest& request) {
  if (!anyPicture(request)) return nullptr;
  return std::make_unique<QtDecodePictures>(request);
}

}  // namespace kal
