// pictureBitmap in kalvox, which loads no Qt: plain PNG pictures only.
#include "tools/command_dispatch.h"
#include "tools/picture_bitmap.h"
#include "tools/plain_png_bitmap.h"

namespace kal {

std::vector<std::uint8_t> pictureBitmap(const std::string& path) {
  if (auto bitmap = plainPngBitmap(path)) return std::move(*bitmap);
  // Any other picture, or a file that cannot be read, goes to the helper,
  // which reads it with Qt (or reports why it cannot).
  throw HandToHelper{};
}

}  // namespace kal
