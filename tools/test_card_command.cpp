// kalvox testcard: the built-in 96 x 128 test card, drawn where the signal
// carries it (rows 18..93, columns 2..95): colour bars, a grey ramp, a caption.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>

#include "formats/picture_signal.h"
#include "tools/cli_images.h"
#include "tools/cli_support.h"
#include "tools/command_options.h"
#include "tools/commands.h"

namespace kal {
namespace {

using cli::fail;

constexpr const char* kUsage =
    "usage: kalvox testcard OUT.png\n"
    "Writes the built-in 96 x 128 test card (.png, .ppm or .bmp): colour bars, a\n"
    "grey ramp and a caption in the rows the picture signal carries (18..93).\n";

QImage drawTestCard() {
  QImage card(kSourceWidth, kSourceHeight, QImage::Format_RGB888);
  card.fill(QColor(64, 64, 64));  // rows and columns that are never sent
  QPainter painter(&card);
  painter.setPen(Qt::NoPen);

  // Colour bars, rows 18..47: white, yellow, cyan, green, magenta, red, blue, black.
  const QColor bars[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                         {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  const int left = 2, width = kSourceWidth - left;  // columns 0 and 1 are not sent
  const int barCount = static_cast<int>(std::size(bars));
  for (int i = 0; i < barCount; ++i) {
    const int x0 = left + width * i / barCount, x1 = left + width * (i + 1) / barCount;
    painter.fillRect(x0, kFirstSentRow, x1 - x0, 30, bars[i]);
  }
  // Grey ramp, rows 48..65, black at the left to white at the right.
  for (int x = left; x < kSourceWidth; ++x) {
    const int level = (x - left) * 255 / (width - 1);
    painter.fillRect(x, 48, 1, 18, QColor(level, level, level));
  }
  // Caption, rows 66..93: white on black.
  painter.fillRect(left, 66, width, kLastSentRow - 66 + 1, Qt::black);
  QFont font("Liberation Sans");
  font.setPixelSize(17);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(left, 66, width, 24), Qt::AlignCenter, "KALVOX");
  painter.end();
  return card;
}

int testCard(int argc, char** argv) {
  const cli::ParsedArgs args = cli::parseArgs(argc, argv, optionsOf("testcard"));
  if (args.helpRequested) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.positional.size() != 1) fail("", "give one output file: kalvox testcard OUT.png");
  cli::OffscreenGui gui;
  cli::writeImage(drawTestCard(), args.positional[0]);
  return 0;
}

}  // namespace

int runTestCard(int argc, char** argv) {
  return cli::runCommand("testcard", [&] { return testCard(argc, argv); });
}

}  // namespace kal
