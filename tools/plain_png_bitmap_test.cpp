// The plain PNG reader against Qt's: every kind of PNG it takes gives exactly
// the bytes of Qt's reading and conversion; every other kind, and every
// damaged file, it declines without a word.
#include "tools/plain_png_bitmap.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "formats/picture_signal.h"
#include "tools/picture_period.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

struct PngKind {
  std::string name;
  int colourType;
  int depth = 8;
  int width = kSourceWidth;
  int height = kSourceHeight;
  bool interlaced = false;
  int paletteSize = 256;      // palette pictures
  bool transparency = false;  // a tRNS chunk
  bool indexPastPalette = false;
  bool gamma = false;  // a gAMA chunk
  bool notes = false;  // sRGB, gAMA, cHRM, pHYs, tEXt and tIME chunks
  int filters = PNG_ALL_FILTERS;
  int idatBytes = 0;  // the most in one IDAT chunk (0: libpng's choice)
  bool plain = true;  // whether the plain reader takes it
};

int channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

void quiet(png_structp, png_const_charp) {}

class PlainPngBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kal_plain_png_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Writes a PNG of `kind` with random pixels (random alpha, random palette).
  std::string writePng(const PngKind& kind) {
    const std::string file = path(kind.name + ".png");
    std::mt19937 gen(11);
    const std::size_t rowBytes = (std::size_t(kind.width) * channels(kind.colourType) * kind.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(kind.height, std::vector<png_byte>(rowBytes));
    for (auto& row : rows) {
      for (auto& b : row) b = static_cast<png_byte>(gen());
      if (kind.colourType == PNG_COLOR_TYPE_PALETTE && kind.depth == 8) {
        for (auto& b : row) b = static_cast<png_byte>(b % kind.paletteSize);
      }
    }
    if (kind.indexPastPalette) rows[5][7] = static_cast<png_byte>(kind.paletteSize), rows[9][9] = 200;

    std::FILE* out = std::fopen(file.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quiet);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, kind.width, kind.height, kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(kind.paletteSize);
    std::vector<png_byte> alphas(kind.paletteSize);
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
      for (auto& c : palette) c = {png_byte(gen()), png_byte(gen()), png_byte(gen())};
      png_set_PLTE(png, info, palette.data(), kind.paletteSize);
    }
    if (kind.transparency) {
      for (auto& a : alphas) a = static_cast<png_byte>(gen());
      // The first pixel's colour is the transparent one.
      png_color_16 colour{};
      colour.gray = rows[0][0];
      colour.red = rows[0][0], colour.green = rows[0][1], colour.blue = rows[0][2];
      png_set_tRNS(png, info, alphas.data(), kind.paletteSize, &colour);
    }
    if (kind.gamma) png_set_gAMA(png, info, 1.0 / 1.8);
    png_text note{};
    char key[] = "Comment", text[] = "a plain picture";
    if (kind.notes) {
      png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
      png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
      note.compression = PNG_TEXT_COMPRESSION_NONE, note.key = key, note.text = text;
      png_set_text(png, info, &note, 1);
      png_time time{2024, 5, 6, 7, 8, 9};
      png_set_tIME(png, info, &time);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kind.filters);
    if (kind.idatBytes > 0) png_set_compression_buffer_size(png, kind.idatBytes);
    png_set_benign_errors(png, 1);  // the index past the palette
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return file;
  }

  std::vector<char> bytes(const std::string& file) const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string writeBytes(const std::string& name, const std::vector<char>& data) const {
    std::ofstream(path(name), std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    return path(name);
  }

  fs::path dir_;
};

TEST_F(PlainPngBitmapTest, TakesPlainKindsWithQtsBytesAndDeclinesTheRest) {
  const std::vector<PngKind> kinds = {
      {"rgb", PNG_COLOR_TYPE_RGB},
      {.name = "rgb_gamma", .colourType = PNG_COLOR_TYPE_RGB, .gamma = true},
      {.name = "rgb_notes", .colourType = PNG_COLOR_TYPE_RGB, .notes = true},
      {.name = "rgb_small_idats", .colourType = PNG_COLOR_TYPE_RGB, .idatBytes = 100},
      {"rgba", PNG_COLOR_TYPE_RGB_ALPHA},
      {"grey", PNG_COLOR_TYPE_GRAY},
      {"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA},
      {"palette", PNG_COLOR_TYPE_PALETTE},
      {.name = "palette_16", .colourType = PNG_COLOR_TYPE_PALETTE, .paletteSize = 16},
      // Each filter alone, at every pixel size.
      {.name = "rgb_none", .colourType = PNG_COLOR_TYPE_RGB, .filters = PNG_FILTER_NONE},
      {.name = "rgb_sub", .colourType = PNG_COLOR_TYPE_RGB, .filters = PNG_FILTER_SUB},
      {.name = "rgb_up", .colourType = PNG_COLOR_TYPE_RGB, .filters = PNG_FILTER_UP},
      {.name = "rgb_average", .colourType = PNG_COLOR_TYPE_RGB, .filters = PNG_FILTER_AVG},
      {.name = "rgb_paeth", .colourType = PNG_COLOR_TYPE_RGB, .filters = PNG_FILTER_PAETH},
      {.name = "rgba_average", .colourType = PNG_COLOR_TYPE_RGB_ALPHA, .filters = PNG_FILTER_AVG},
      {.name = "rgba_paeth", .colourType = PNG_COLOR_TYPE_RGB_ALPHA, .filters = PNG_FILTER_PAETH},
      {.name = "grey_sub", .colourType = PNG_COLOR_TYPE_GRAY, .filters = PNG_FILTER_SUB},
      {.name = "grey_paeth", .colourType = PNG_COLOR_TYPE_GRAY, .filters = PNG_FILTER_PAETH},
      {.name = "grey_alpha_average", .colourType = PNG_COLOR_TYPE_GRAY_ALPHA, .filters = PNG_FILTER_AVG},
      {.name = "grey_alpha_paeth", .colourType = PNG_COLOR_TYPE_GRAY_ALPHA, .filters = PNG_FILTER_PAETH},
      {.name = "palette_paeth", .colourType = PNG_COLOR_TYPE_PALETTE, .filters = PNG_FILTER_PAETH},
      // Declined: left to Qt.
      {.name = "rgb_interlaced", .colourType = PNG_COLOR_TYPE_RGB, .interlaced = true, .plain = false},
      {.name = "palette_interlaced", .colourType = PNG_COLOR_TYPE_PALETTE, .interlaced = true, .plain = false},
      {.name = "rgb_transparent", .colourType = PNG_COLOR_TYPE_RGB, .transparency = true, .plain = false},
      {.name = "grey_transparent", .colourType = PNG_COLOR_TYPE_GRAY, .transparency = true, .plain = false},
      {.name = "palette_transparent", .colourType = PNG_COLOR_TYPE_PALETTE, .transparency = true, .plain = false},
      {.name = "palette_index_past",
       .colourType = PNG_COLOR_TYPE_PALETTE,
       .paletteSize = 16,
       .indexPastPalette = true,
       .plain = false},
      {.name = "palette_4bit", .colourType = PNG_COLOR_TYPE_PALETTE, .depth = 4, .paletteSize = 16, .plain = false},
      {.name = "grey_1bit", .colourType = PNG_COLOR_TYPE_GRAY, .depth = 1, .plain = false},
      {.name = "rgb_16bit", .colourType = PNG_COLOR_TYPE_RGB, .depth = 16, .plain = false},
      {.name = "grey_16bit", .colourType = PNG_COLOR_TYPE_GRAY, .depth = 16, .plain = false},
      {.name = "rgba_16bit", .colourType = PNG_COLOR_TYPE_RGB_ALPHA, .depth = 16, .plain = false},
      {.name = "rgb_area", .colourType = PNG_COLOR_TYPE_RGB, .width = kPictureAreaWidth, .plain = false},
      {.name = "rgb_taller", .colourType = PNG_COLOR_TYPE_RGB, .height = kSourceHeight + 1, .plain = false},
  };
  for (const PngKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string file = writePng(kind);
    testing::internal::CaptureStderr();
    const auto plain = plainPngBitmap(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(plain.has_value(), kind.plain);
    if (plain) {
      EXPECT_EQ(*plain, qtPictureBitmap(file));
    }
  }
}

TEST_F(PlainPngBitmapTest, DeclinesDamagedFilesAndOthersSilently) {
  const std::vector<char> good = bytes(writePng({"good", PNG_COLOR_TYPE_RGB}));
  ASSERT_TRUE(plainPngBitmap(path("good.png")));
  std::size_t idat = 0;  // where the first IDAT chunk's data starts
  for (std::size_t i = 12; i + 4 <= good.size(); ++i) {
    if (std::string(&good[i], 4) == "IDAT") {
      idat = i + 4;
      break;
    }
  }
  ASSERT_GT(idat, 0u);
  std::vector<char> flipped = good;
  flipped[idat + 20] ^= 0x10;  // the chunk's CRC no longer holds
  // A text chunk with a wrong CRC just before the end (an ancillary chunk:
  // libpng only warns).
  std::vector<char> badText(good.begin(), good.end() - 12);
  const char text[] = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 1, 2, 3, 4};
  badText.insert(badText.end(), std::begin(text), std::end(text));
  badText.insert(badText.end(), good.end() - 12, good.end());
  const std::vector<std::string> files = {
      writeBytes("truncated.png", std::vector<char>(good.begin(), good.begin() + idat + 40)),
      writeBytes("flipped.png", flipped),
      writeBytes("bad_text.png", badText),
      writeBytes("no_end.png", std::vector<char>(good.begin(), good.end() - 12)),
      writeBytes("empty.png", {}),
      writeBytes("words.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'}),
      path("missing.png"),
      dir_.string(),
      path("fifo.png"),  // not opened: opening it would wait for a writer
      "/dev/zero",
  };
  ASSERT_EQ(::mkfifo(path("fifo.png").c_str(), 0600), 0);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plainPngBitmap(file));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// A PNG made chunk by chunk: 8-bit RGB, `rows` the filtered rows (a filter
// byte and 288 bytes each) compressed into IDAT chunks of `idatBytes`, with
// `before` placed after the IHDR, `between` after the first IDAT chunk and
// `tail` appended to the compressed stream.
std::vector<char> craftedPng(const std::vector<std::uint8_t>& rows, const std::string& before = "",
                             const std::string& between = "", const std::string& tail = "",
                             std::size_t idatBytes = 1000) {
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string c(4, '\0');
    for (int i = 0; i < 4; ++i) c[i] = static_cast<char>(data.size() >> (24 - 8 * i));
    const std::string body = type + data;
    const uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    c += body;
    for (int i = 0; i < 4; ++i) c += static_cast<char>(crc >> (24 - 8 * i));
    return c;
  };
  std::string header("\0\0\0\x60\0\0\0\x80\x08\x02\0\0\0", 13);
  uLongf size = ::compressBound(static_cast<uLong>(rows.size()));
  std::string stream(size, '\0');
  ::compress(reinterpret_cast<Bytef*>(stream.data()), &size, rows.data(), static_cast<uLong>(rows.size()));
  stream.resize(size);
  stream += tail;
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + before;
  for (std::size_t at = 0; at < stream.size(); at += idatBytes) {
    png += chunk("IDAT", stream.substr(at, idatBytes));
    if (at == 0) png += between;
  }
  png += chunk("IEND", "");
  return {png.begin(), png.end()};
}

TEST_F(PlainPngBitmapTest, DeclinesStreamsAndChunksOutsideThePlainCase) {
  std::vector<std::uint8_t> rows(kSourceHeight * (1 + kCaptureRowBytes));
  std::mt19937 gen(3);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i % (1 + kCaptureRowBytes) == 0 ? 0 : gen() & 0xff;
  ASSERT_TRUE(plainPngBitmap(writeBytes("crafted.png", craftedPng(rows)))) << "the crafting itself";
  std::vector<std::uint8_t> badFilter = rows;
  badFilter[3 * (1 + kCaptureRowBytes)] = 5;
  const std::string text = std::string("\0\0\0\x03tEXta\0b", 11);  // CRC follows
  auto withCrc = [](std::string chunk) {
    const uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
    for (int i = 0; i < 4; ++i) chunk += static_cast<char>(crc >> (24 - 8 * i));
    return chunk;
  };
  const struct {
    std::string name;
    std::vector<char> file;
  } cases[] = {
      {"unknown filter", craftedPng(badFilter)},
      {"a row short", craftedPng(std::vector<std::uint8_t>(rows.begin(), rows.end() - 1))},
      {"a byte too many", craftedPng([&] { auto r = rows; r.push_back(0); return r; }())},
      {"data after the stream", craftedPng(rows, "", "", "xyz")},
      {"a note between the IDAT chunks", craftedPng(rows, "", withCrc(text))},
      {"an unknown critical chunk", craftedPng(rows, withCrc(std::string("\0\0\0\x01" "ABCDx", 9)))},
      {"significant bits", craftedPng(rows, withCrc(std::string("\0\0\0\x03sBIT\x05\x06\x05", 11)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(plainPngBitmap(writeBytes("case.png", c.file)));
  }
}

}  // namespace
}  // namespace kal
