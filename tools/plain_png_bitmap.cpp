#include "tools/plain_png_bitmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "formats/picture_signal.h"

// A plain picture is small and simple enough to decode in one go: the whole
// compressed stream inflated by one call (libpng inflates row by row, which
// keeps zlib off its fast path) and each row unfiltered with the row above at
// hand. Anything outside the plain case is declined, never guessed at.

namespace kal {
namespace {

// Larger files (long text chunks) are left to Qt.
constexpr off_t kMostPlainPngBytes = 4 << 20;

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);

// The colour types of the PNG header.
enum ColourType : std::uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

int bytesPerPixel(std::uint8_t colourType) {
  switch (colourType) {
    case kGrey: return 1;
    case kRgb: return 3;
    case kPalette: return 1;
    case kGreyAlpha: return 2;
    case kRgba: return 4;
    default: return 0;
  }
}

// Notes that change no pixel Qt reads (colour space, resolution, text, time,
// background) are passed over; any other chunk (transparency, significant
// bits, ...) declines the picture.
bool isHarmlessNote(std::string_view type) {
  for (const std::string_view note : {"gAMA", "cHRM", "sRGB", "pHYs", "tEXt", "zTXt", "iTXt", "tIME", "bKGD"}) {
    if (type == note) return true;
  }
  return false;
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A stream inflated in one call per IDAT chunk into a buffer of the exact
// size of the picture's filtered rows.
class Inflater {
 public:
  explicit Inflater(std::uint8_t* out, std::size_t size) {
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(size);
    ok_ = ::inflateInit(&stream_) == Z_OK;
  }
  ~Inflater() {
    if (ok_) ::inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Feeds one chunk's data; false on a damaged stream or data past its end.
  bool feed(const std::uint8_t* data, std::size_t size) {
    if (!ok_ || ended_) return size == 0 && ok_;
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    const int status = ::inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status != Z_OK && !(status == Z_BUF_ERROR && stream_.avail_in == 0)) {
      return false;
    }
    // Output left over, or input left after the end, is not a plain picture.
    return stream_.avail_in == 0;
  }
  // Whether the stream ended exactly when the buffer was full.
  bool complete() const { return ok_ && ended_ && stream_.avail_out == 0; }

 private:
  z_stream stream_{};
  bool ok_ = false;
  bool ended_ = false;
};

std::uint8_t paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes a row's filter in place; `prior` is the row above, unfiltered (zeros
// for the first). False for an unknown filter.
bool unfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, int rowBytes, int bpp) {
  switch (filter) {
    case 0: return true;
    case 1:
      for (int i = bpp; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (int i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
      return true;
    case 3:
      for (int i = 0; i < bpp; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
      for (int i = bpp; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
      return true;
    case 4:
      for (int i = 0; i < bpp; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
      for (int i = bpp; i < rowBytes; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + paeth(row[i - bpp], prior[i], prior[i - bpp]));
      }
      return true;
    default: return false;
  }
}

// One unfiltered row of the picture as a capture bitmap row (blue, green,
// red; alpha dropped as Qt's conversion drops it); false for a palette index
// past the palette.
bool toCaptureRow(const std::uint8_t* row, std::uint8_t colourType, const std::uint8_t* palette, int paletteSize,
                  std::uint8_t* out) {
  for (int x = 0; x < kSourceWidth; ++x, out += 3) {
    switch (colourType) {
      case kGrey: out[0] = out[1] = out[2] = row[x]; break;
      case kGreyAlpha: out[0] = out[1] = out[2] = row[2 * x]; break;
      case kRgb: out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x]; break;
      case kRgba: out[0] = row[4 * x + 2], out[1] = row[4 * x + 1], out[2] = row[4 * x]; break;
      default:
        if (row[x] >= paletteSize) return false;
        out[0] = palette[3 * row[x] + 2], out[1] = palette[3 * row[x] + 1], out[2] = palette[3 * row[x]];
    }
  }
  return true;
}

// Decodes the PNG file held in `file` into `bitmap` (kCaptureBitmapBytes).
bool decodePlainPng(const std::uint8_t* file, std::size_t size, std::uint8_t* bitmap) {
  if (size < kSignature.size() || std::memcmp(file, kSignature.data(), kSignature.size()) != 0) return false;
  std::uint8_t colourType = 0;
  int bpp = 0;
  const std::uint8_t* palette = nullptr;
  int paletteSize = 0;
  // The filtered rows, each a filter byte and the row's bytes.
  std::array<std::uint8_t, kSourceHeight * (1 + 4 * kSourceWidth)> rows;
  std::size_t rowsBytes = 0;
  std::optional<Inflater> inflater;
  bool idatEnded = false;  // IDAT chunks come in one run
  for (std::size_t at = kSignature.size();;) {
    if (size - at < 12) return false;
    const std::uint32_t length = bigEndian32(file + at);
    if (length > size - at - 12) return false;
    const std::uint8_t* type = file + at + 4;
    const std::uint8_t* data = type + 4;
    const std::string_view name(reinterpret_cast<const char*>(type), 4);
    if (::crc32(0, type, 4 + length) != bigEndian32(data + length)) return false;
    at += 12 + length;
    const bool first = rowsBytes == 0;
    if (first != (name == "IHDR")) return false;
    if (inflater && name != "IDAT") idatEnded = true;
    if (name == "IHDR") {
      if (length != 13 || bigEndian32(data) != kSourceWidth || bigEndian32(data + 4) != kSourceHeight) return false;
      colourType = data[9];
      bpp = bytesPerPixel(colourType);
      // 8 bits a sample; deflate, the five filters, not interlaced
      if (data[8] != 8 || bpp == 0 || data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
      rowsBytes = kSourceHeight * (1 + static_cast<std::size_t>(bpp) * kSourceWidth);
    } else if (name == "PLTE") {
      if (inflater || palette || length % 3 != 0 || length == 0 || length > 3 * 256) return false;
      if (colourType == kGrey || colourType == kGreyAlpha) return false;
      palette = data;
      paletteSize = static_cast<int>(length / 3);
    } else if (name == "IDAT") {
      if (idatEnded || (colourType == kPalette && !palette)) return false;
      if (!inflater) inflater.emplace(rows.data(), rowsBytes);
      if (!inflater->feed(data, length)) return false;
    } else if (name == "IEND") {
      if (length != 0 || !inflater || !inflater->complete()) return false;
      break;
    } else if (!isHarmlessNote(name)) {
      return false;
    }
  }
  const int rowBytes = bpp * kSourceWidth;
  static constexpr std::array<std::uint8_t, 4 * kSourceWidth> kZeros{};
  const std::uint8_t* prior = kZeros.data();
  for (int y = 0; y < kSourceHeight; ++y) {
    std::uint8_t* row = rows.data() + y * (1 + rowBytes);
    if (!unfilterRow(row[0], row + 1, prior, rowBytes, bpp)) return false;
    // The capture bitmap's rows are bottom-up.
    if (!toCaptureRow(row + 1, colourType, palette, paletteSize,
                      bitmap + (kSourceHeight - 1 - y) * kCaptureRowBytes)) {
      return false;
    }
    prior = row + 1;
  }
  return true;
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
  if (!decodePlainPng(file.data(), file.size(), bitmap.data())) return std::nullopt;
  return bitmap;
}

}  // namespace kal
