// The pictures kalvox decode writes: the drawn picture after the last buffer
// (--png), the drawn picture after every buffer (--png-dir) and the whole
// pictures (--pictures). They are drawn and encoded with Qt, in
// decode_pictures_qt.cpp, which only the kalvox-pictures helper program links;
// kalvox itself runs a decode without pictures and hands one with pictures to
// that helper before it starts (decode_pictures_absent.cpp stands in for them).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "receiver/settings.h"

namespace kal {

class DisplayBuffer;
struct WholePicture;

struct DecodePictureRequest {
  std::optional<std::string> png;       // --png
  std::optional<std::string> pngDir;    // --png-dir
  std::optional<std::string> wholeDir;  // --pictures
  bool replace = false;                 // --force
  ScreenSize size = ScreenSize::Small;
};

class DecodePictures {
 public:
  virtual ~DecodePictures() = default;
  // After processed buffer `number` (1, 2, ...): the --png-dir picture.
  virtual void drawn(const DisplayBuffer& display, long long number) = 0;
  // A complete whole picture: the --pictures picture and its table row.
  virtual void whole(const WholePicture& picture) = 0;
  // After the last buffer: writes --png; everything written stays.
  virtual void finish(const DisplayBuffer& display) = 0;
  virtual long long folderCount() const = 0;
  virtual long long wholeCount() const = 0;
};

// Whether the request asks for any picture at all.
inline bool anyPicture(const DecodePictureRequest& r) { return r.png || r.pngDir || r.wholeDir; }

// The folders of --png-dir and --pictures made ready (in that order), so that a
// bad name fails before the work; nullptr when no picture is asked for. Throws
// cli::CommandError.
std::unique_ptr<DecodePictures> openDecodePictures(const DecodePictureRequest& request);

}  // namespace kal
