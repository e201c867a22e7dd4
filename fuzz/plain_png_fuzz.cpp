// Any bytes as a picture file for kalvox encode's own PNG reading: it either
// declines the file or gives a whole capture bitmap, never reads or writes
// past its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/picture_signal.h"
#include "fuzz/fuzz_input_file.h"
#include "tools/plain_png_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kal::fuzz::InputFile file;
  const auto bitmap = kal::plainPngBitmap(file.write(data, size));
  if (bitmap && bitmap->size() != kal::kCaptureBitmapBytes) std::abort();
  return 0;
}
