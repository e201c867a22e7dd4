#include "tools/plain_png_bitmap.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csetjmp>
#include <cstring>

#include "formats/picture_signal.h"

namespace kal {
namespace {

// Larger files (long text or colour profile chunks) are left to Qt.
constexpr off_t kMostPlainPngBytes = 4 << 20;

struct MemoryInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

void readFromMemory(png_structp png, png_bytep out, std::size_t count) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (count > in->size - in->at) png_error(png, "truncated");
  std::memcpy(out, in->data + in->at, count);
  in->at += count;
}

void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// A warning (a damaged ancillary chunk, a palette index past the palette)
// declines the picture: Qt decides what such a file shows.
void onWarning(png_structp png, png_const_charp) { *static_cast<bool*>(png_get_error_ptr(png)) = true; }

bool isPlainKind(png_uint_32 width, png_uint_32 height, int depth, int colourType) {
  const bool kind = colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA ||
                    colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                    colourType == PNG_COLOR_TYPE_PALETTE;
  return width == kSourceWidth && height == kSourceHeight && depth == 8 && kind;
}

// Colours the palette picture `indices` (a byte per pixel, top-down) into
// `bitmap`; false when an index is past the palette (Qt decides what such a
// pixel shows).
bool paletteToBitmap(const std::uint8_t* indices, png_const_colorp palette, int paletteSize, std::uint8_t* bitmap) {
  for (int y = 0; y < kSourceHeight; ++y) {
    const std::uint8_t* in = indices + y * kSourceWidth;
    std::uint8_t* out = bitmap + (kSourceHeight - 1 - y) * kCaptureRowBytes;
    for (int x = 0; x < kSourceWidth; ++x) {
      if (in[x] >= paletteSize) return false;
      const png_color& c = palette[in[x]];
      out[3 * x] = c.blue;
      out[3 * x + 1] = c.green;
      out[3 * x + 2] = c.red;
    }
  }
  return true;
}

// Decodes the PNG in `file` into `bitmap` (kCaptureBitmapBytes), a palette
// picture through `indices` (kSourceWidth * kSourceHeight bytes). libpng
// reports errors by longjmp, so nothing here has a destructor.
bool decodePlainPng(const std::uint8_t* file, std::size_t size, std::uint8_t* bitmap, std::uint8_t* indices) {
  MemoryInput in{file, size, 0};
  bool warned = false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &warned, onError, onWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  png_bytep rows[kSourceHeight];
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &in, readFromMemory);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
  if (!isPlainKind(width, height, depth, colourType) || png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_error(png, "not plain");
  }
  const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if (colourType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = indexed ? kSourceWidth : kCaptureRowBytes;
  if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "not plain");
  // The capture bitmap's rows are bottom-up: each picture row goes straight
  // to its place.
  for (int y = 0; y < kSourceHeight; ++y) {
    rows[y] = indexed ? indices + y * kSourceWidth : bitmap + (kSourceHeight - 1 - y) * kCaptureRowBytes;
  }
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  bool ok = !warned;
  if (indexed) {
    png_colorp palette = nullptr;
    int paletteSize = 0;
    ok = ok && png_get_PLTE(png, info, &palette, &paletteSize) != 0 &&
         paletteToBitmap(indices, palette, paletteSize, bitmap);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> plainPngBitmap(const std::string& path) {
  // Only a regular file is opened: opening a FIFO would wait for a writer, and
  // opening a device may do something.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> file;
  bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMostPlainPngBytes;
  if (read) {
    file.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < file.size()) {
      const ssize_t n = ::read(fd, file.data() + got, file.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    read = got == file.size();
  }
  ::close(fd);
  if (!read) return std::nullopt;
  std::vector<std::uint8_t> bitmap(kCaptureBitmapBytes);
  std::array<std::uint8_t, kSourceWidth * kSourceHeight> indices;
  if (!decodePlainPng(file.data(), file.size(), bitmap.data(), indices.data())) return std::nullopt;
  return bitmap;
}

}  // namespace kal
