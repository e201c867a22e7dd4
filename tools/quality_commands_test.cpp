// kalvox testpicture and compare, run as the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "quality/test_pictures.h"

#include "tools/kalvox_command_test.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

using QualityCommandsTest = KalvoxCommandTest;

// For each test picture, runs testpicture to write a PNG, reads it back through Qt as RGB888, and
// compares it with drawTestPicture's bytes, 96 * 3 per row. The comparison goes through
// constScanLine, since a QImage's rows follow its own stride.
TEST_F(QualityCommandsTest, TestPicturesAreWrittenAsDrawn) {
  for (const std::string& name : quality::testPictureNames()) {
    ASSERT_EQ(kalvox("testpicture " + name + " " + name + ".png"), 0) << lastError_;
    const QImage image = QImage(QString::fromStdString(path(name + ".png"))).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(image.width(), 96);
    ASSERT_EQ(image.height(), 128);
    const std::vector<std::uint8_t> drawn = quality::drawTestPicture(name);
    for (int y = 0; y < 128; ++y) {
      ASSERT_EQ(std::memcmp(image.constScanLine(y), drawn.data() + y * 96 * 3, 96 * 3), 0) << name << " row " << y;
    }
  }
}

// A picture compared with itself gives luma 1.0000 and zero errors. Its inverted copy gives luma
// -1.0000, and only the start of that line is checked.
TEST_F(QualityCommandsTest, ComparePrintsTheFiguresOnOneLine) {
  ASSERT_EQ(kalvox("testpicture portrait a.png"), 0) << lastError_;
  ASSERT_EQ(kalvox("compare a.png a.png"), 0) << lastError_;
  EXPECT_EQ(lastOutput_, "luma 1.0000  mean RGB 0.0 0.0 0.0  worst block RGB 0.0 0.0 0.0\n");
  QImage negative(QString::fromStdString(path("a.png")));
  negative.invertPixels();
  ASSERT_TRUE(negative.save(QString::fromStdString(path("n.png"))));
  ASSERT_EQ(kalvox("compare a.png n.png"), 0) << lastError_;
  EXPECT_EQ(lastOutput_.rfind("luma -1.0000  mean RGB ", 0), 0u) << lastOutput_;
}

TEST_F(QualityCommandsTest, BadInputGivesOneLine) {
  ASSERT_EQ(kalvox("testpicture bars a.png"), 0) << lastError_;
  // A 10 x 10 picture and a text file, to draw the size and the unreadable-picture messages.
  ASSERT_TRUE(QImage(10, 10, QImage::Format_RGB888).save(QString::fromStdString(path("small.png"))));
  { std::ofstream(path("text.png")) << "no picture"; }
  const struct {
    std::string args, expected;
  } cases[] = {
      {"testpicture testcard b.png", "kalvox testpicture: testcard: no such test picture (one of: landscape"},
      {"testpicture bars", "kalvox testpicture: give a picture name and an output file"},
      {"testpicture bars b.txt", "kalvox testpicture: b.txt: unknown picture type"},
      {"compare a.png", "kalvox compare: give the sent and the received picture"},
      {"compare a.png small.png", "kalvox compare: small.png: is 10 x 10 pixels; pictures to compare are 96 x 128"},
      {"compare missing.png a.png", "kalvox compare: missing.png: No such file"},
      {"compare a.png text.png", "kalvox compare: text.png: not a picture that can be read"},
      {"compare a.png a.png --fast", "kalvox compare: --fast: unknown option"},
  };
  // Each case must exit with status 2 and write exactly one line that begins with the expected
  // text; rfind(..., 0) == 0 is a prefix test.
  for (const auto& c : cases) {
    EXPECT_EQ(kalvox(c.args), 2) << c.args;
    EXPECT_EQ(lastError_.rfind(c.expected, 0), 0u) << c.args << "\n" << lastError_;
    EXPECT_EQ(std::count(lastError_.begin(), lastError_.end(), '\n'), 1) << lastError_;
  }
  // Failed runs must leave no output file behind.
  EXPECT_FALSE(fs::exists(path("b.png")));
  EXPECT_FALSE(fs::exists(path("b.txt")));
}

}  // namespace
}  // namespace kal
