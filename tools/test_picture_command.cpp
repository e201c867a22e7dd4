// kalvox testpicture: one of the pictures drawn for measuring reception.
#include <QImage>
#include <cstdio>
#include <cstring>
#include <string>

#include "quality/test_pictures.h"
#include "tools/cli_images.h"
#include "tools/cli_support.h"
#include "tools/command_options.h"
#include "tools/commands.h"

namespace kal {
namespace {

using cli::fail;

// Joins the picture names with ", ", so names a, b and c give "a, b, c". An empty list gives an
// empty string.
std::string names() {
  std::string list;
  for (const std::string& n : quality::testPictureNames()) list += (list.empty() ? "" : ", ") + n;
  return list;
}

int testPicture(int argc, char** argv) {
  // Help is answered before the count of arguments is checked, so "testpicture --help" works with
  // no name and no file.
  const cli::ParsedArgs args = cli::parseArgs(argc, argv, optionsOf("testpicture"));
  if (args.helpRequested) {
    std::printf(
        "usage: kalvox testpicture NAME OUT.png\n"
        "Writes a 96 x 128 picture for measuring reception (.png, .ppm or .bmp), drawn\n"
        "in the rows the picture signal carries (18..93). NAME is one of: %s.\n"
        "bars has colour bars in rows 22..57, six column pairs each.\n",
        names().c_str());
    return 0;
  }
  if (args.positional.size() != 2) fail("", "give a picture name and an output file: kalvox testpicture NAME OUT.png");
  const std::string& name = args.positional[0];
  std::vector<std::uint8_t> rgb;
  try {
    // An unknown name surfaces as std::invalid_argument, which is turned into a message that lists
    // every valid name.
    rgb = quality::drawTestPicture(name);
  } catch (const std::invalid_argument&) {
    fail(name, "no such test picture (one of: " + names() + ")");
  }
  QImage image(kSourceWidth, kSourceHeight, QImage::Format_RGB888);
  for (int y = 0; y < kSourceHeight; ++y) {
    // Copies the buffer row by row, kSourceWidth × 3 bytes each, into the image's own scan lines.
    // rgb must hold kSourceHeight such rows.
    std::memcpy(image.scanLine(y), rgb.data() + static_cast<std::size_t>(y) * kSourceWidth * 3, kSourceWidth * 3);
  }
  cli::writeImage(image, args.positional[1]);
  return 0;
}

}  // namespace

int runTestPicture(int argc, char** argv) {
  // runCommand receives the work as a lambda that captures argc and argv by reference.
  return cli::runCommand("testpicture", [&] { return testPicture(argc, argv); });
}

}  // namespace kal
