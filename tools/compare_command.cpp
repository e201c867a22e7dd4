// kalvox compare: how well a received picture matches the sent one, in one
// line: the luma correlation over the luma band's 2 x 2 blocks, and the mean
// and worst colour-block errors of red, green and blue.
#include <sys/stat.h>

#include <QImage>
#include <QImageReader>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quality/picture_compare.h"
#include "tools/cli_support.h"
#include "tools/command_options.h"
#include "tools/commands.h"

namespace kal {
namespace {

using cli::fail;

// The row and column ranges here describe quality::comparePictures; this file only prints the
// text.
constexpr const char* kUsage =
    "usage: kalvox compare SENT.png RECEIVED.png\n"
    "Compares two 96 x 128 pictures laid out alike (a sent picture and one decoded\n"
    "from its signal) where the signal carries them, and prints one line:\n"
    "  luma      Pearson correlation of the luma (0.3 R + 0.6 G + 0.1 B) of the 2 x 2\n"
    "            blocks of rows 18..89, columns 2..95\n"
    "  mean RGB  mean absolute red, green, blue error over rows 22..89, columns 2..95\n"
    "  worst     the colour block (2 columns x 8 rows of rows 22..93) with the\n"
    "            largest error, its red, green, blue errors (0..255)\n";

std::vector<std::uint8_t> readRgb(const std::string& path) {
  struct stat st {};
  // stat runs first so that a missing file reports the system's reason, and a folder gets its own
  // message before Qt tries to read it.
  if (::stat(path.c_str(), &st) != 0) fail(path, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) fail(path, "is a folder, not a picture");
  QImageReader reader(QString::fromStdString(path));
  const QImage image = reader.read();
  if (image.isNull()) fail(path, "not a picture that can be read (" + reader.errorString().toStdString() + ")");
  // The size must match kSourceWidth by kSourceHeight exactly; no scaling is done.
  if (image.width() != kSourceWidth || image.height() != kSourceHeight) {
    fail(path, "is " + std::to_string(image.width()) + " x " + std::to_string(image.height()) +
                   " pixels; pictures to compare are 96 x 128");
  }
  // RGB888 fixes three bytes per pixel, whatever format the file was stored in.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::vector<std::uint8_t> bytes(quality::kPictureBytes);
  // Rows are copied one at a time because QImage lines are 32-bit aligned in general; the vector
  // holds them packed, with row y starting at y × width × 3.
  for (int y = 0; y < kSourceHeight; ++y) {
    std::memcpy(bytes.data() + static_cast<std::size_t>(y) * kSourceWidth * 3, rgb.constScanLine(y), kSourceWidth * 3);
  }
  return bytes;
}

int compare(int argc, char** argv) {
  // The compare table is empty, so any option is refused as unknown.
  const cli::ParsedArgs args = cli::parseArgs(argc, argv, optionsOf("compare"));
  if (args.helpRequested) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The empty subject makes the message read "kalvox compare: give ...".
  if (args.positional.size() != 2)
    fail("", "give the sent and the received picture: kalvox compare SENT.png RECEIVED.png");
  const std::vector<std::uint8_t> sent = readRgb(args.positional[0]);
  const std::vector<std::uint8_t> received = readRgb(args.positional[1]);
  const quality::Comparison c = quality::comparePictures(sent, received);
  std::printf("luma %.4f  mean RGB %.1f %.1f %.1f  worst block RGB %.1f %.1f %.1f\n", c.lumaCorrelation,
              c.meanError.red, c.meanError.green, c.meanError.blue, c.worstBlock.red, c.worstBlock.green,
              c.worstBlock.blue);
  return 0;
}

}  // namespace

int runCompare(int argc, char** argv) {
  // Running inside runCommand turns any failure in compare into one stderr line and status 2.
  return cli::runCommand("compare", [&] { return compare(argc, argv); });
}

}  // namespace kal
