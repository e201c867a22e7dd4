// The plain PNG reader against Qt's: every kind of PNG it takes gives exactly
// the bytes of Qt's reading and conversion; every other kind, and every
// damaged file, it declines without a word.
#include "tools/plain_png_bitmap.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The defaults describe a non-interlaced 8-bit picture of kSourceWidth x kSourceHeight with no
// tRNS or gAMA chunk, which the reader is expected to take.
struct PngKind {
  std::string name;
  int colourType;
  int depth = 8;
  int width = kSourceWidth;
  int height = kSourceHeight;
  bool interlaced = false;
  // Also sizes the alpha array given to the tRNS chunk, whatever the colour type.
  int paletteSize = 256;      // palette pictures
  bool transparency = false;  // a tRNS chunk
  bool indexPastPalette = false;
  bool gamma = false;  // a gAMA chunk
  bool plain = true;   // whether the plain reader takes it
};

// Samples per pixel; grey and palette fall to the default of 1. Used only to size the rows that
// are written.
int channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

// A warning handler that prints nothing, so writing deliberately odd files leaves stderr empty for
// the reader's checks.
void quiet(png_structp, png_const_charp) {}

class PlainPngBitmapTest : public ::testing::Test {
 protected:
  // Each test gets its own fresh folder, which TearDown removes.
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
    // The fixed seed writes the same pixels on every run, so a failure repeats.
    std::mt19937 gen(11);
    // Row bytes rounded up to whole bytes: a 4-bit palette picture 96 pixels wide gives (96 * 1 *
    // 4 + 7) / 8 = 48, and 16-bit RGB gives 96 * 3 * 16 / 8 = 576.
    const std::size_t rowBytes = (std::size_t(kind.width) * channels(kind.colourType) * kind.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(kind.height, std::vector<png_byte>(rowBytes));
    for (auto& row : rows) {
      for (auto& b : row) b = static_cast<png_byte>(gen());
      // Only 8-bit palette indices are reduced modulo paletteSize, so every pixel is in the
      // palette. A 4-bit index is at most 15, which already fits a 16-colour palette.
      if (kind.colourType == PNG_COLOR_TYPE_PALETTE && kind.depth == 8) {
        for (auto& b : row) b = static_cast<png_byte>(b % kind.paletteSize);
      }
    }
    // Puts two indices beyond the palette: with paletteSize 16, row 5 column 7 gets 16 and row 9
    // column 9 gets 200.
    if (kind.indexPastPalette) rows[5][7] = static_cast<png_byte>(kind.paletteSize), rows[9][9] = 200;

    std::FILE* out = std::fopen(file.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quiet);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, kind.width, kind.height, kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Both arrays are sized for every kind, because the tRNS call below passes the alpha array for
    // non-palette pictures too.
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
      // Grey pictures take the first byte as their transparent level; RGB pictures take the first
      // three bytes as red, green and blue.
      colour.gray = rows[0][0];
      colour.red = rows[0][0], colour.green = rows[0][1], colour.blue = rows[0][2];
      png_set_tRNS(png, info, alphas.data(), kind.paletteSize, &colour);
    }
    if (kind.gamma) {
      // A gAMA of 1/1.8; the rgb_gamma kind still expects to be taken with exactly Qt's bytes.
      png_set_gAMA(png, info, 1.0 / 1.8);
    }
    png_set_benign_errors(png, 1);  // the index past the palette
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return file;
  }

  // Reads the whole file into memory.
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

// For each kind, the file is written and then read with stderr captured. The reader must print
// nothing, must take the file exactly when plain is set, and when it takes the file its bytes must
// equal qtPictureBitmap's.
TEST_F(PlainPngBitmapTest, TakesPlainKindsWithQtsBytesAndDeclinesTheRest) {
  const std::vector<PngKind> kinds = {
      {"rgb", PNG_COLOR_TYPE_RGB},
      {"rgb_interlaced", PNG_COLOR_TYPE_RGB, 8, kSourceWidth, kSourceHeight, true},
      {.name = "rgb_gamma", .colourType = PNG_COLOR_TYPE_RGB, .gamma = true},
      {"rgba", PNG_COLOR_TYPE_RGB_ALPHA},
      {"grey", PNG_COLOR_TYPE_GRAY},
      {"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA},
      {"palette", PNG_COLOR_TYPE_PALETTE},
      {.name = "palette_16", .colourType = PNG_COLOR_TYPE_PALETTE, .paletteSize = 16},
      {.name = "palette_interlaced", .colourType = PNG_COLOR_TYPE_PALETTE, .interlaced = true},
      // Declined: left to Qt.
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
  // Asserts that the undamaged file is taken, so each decline below comes from its damage alone.
  const std::vector<char> good = bytes(writePng({"good", PNG_COLOR_TYPE_RGB}));
  ASSERT_TRUE(plainPngBitmap(path("good.png")));
  std::size_t idat = 0;  // where the first IDAT chunk's data starts
  // The search starts at 12, past the 8-byte signature and IHDR's length field, and finds the
  // first IDAT by its type bytes. idat is then the first byte of that chunk's data.
  for (std::size_t i = 12; i + 4 <= good.size(); ++i) {
    if (std::string(&good[i], 4) == "IDAT") {
      idat = i + 4;
      break;
    }
  }
  ASSERT_GT(idat, 0u);
  std::vector<char> flipped = good;
  // IDAT is a critical chunk, so the bad CRC makes libpng raise an error, not a warning.
  flipped[idat + 20] ^= 0x10;  // the chunk's CRC no longer holds
  // A text chunk with a wrong CRC just before the end (an ancillary chunk:
  // libpng only warns).
  std::vector<char> badText(good.begin(), good.end() - 12);
  // Length 3, type tEXt, data 'a', 0, 'b', and a CRC that cannot match. It is inserted before the
  // last 12 bytes, which hold the IEND chunk.
  const char text[] = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 1, 2, 3, 4};
  badText.insert(badText.end(), std::begin(text), std::end(text));
  badText.insert(badText.end(), good.end() - 12, good.end());
  // The damaged files are cut inside the image data, have a flipped byte, a bad text chunk, no
  // IEND, no bytes at all, or hold plain text. The missing path, the folder, the FIFO and
  // /dev/zero are turned away before any PNG decoding, as they are not existing regular files.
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
  // The FIFO is made only now; the list above holds just its path.
  ASSERT_EQ(::mkfifo(path("fifo.png").c_str(), 0600), 0);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plainPngBitmap(file));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

}  // namespace
}  // namespace kal
