// kalvox without Qt: a decode that asks for pictures never gets here, since
// kalvox hands it to the kalvox-pictures helper program first.
#include "tools/cli_support.h"
#include "tools/decode_pictures.h"

namespace kal {

std::unique_ptr<DecodePictures> openDecodePictures(const DecodePictureRequest& request) {
  if (!anyPicture(request)) return nullptr;
  cli::fail("", "this program writes no pictures; kalvox-pictures does");
}

}  // namespace kal
