// kalcast's numbers on the command line are read strictly, and an option
// given twice is an error rather than a silent choice.
#include "transmitter/app/kalcast_options.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kal {
namespace {

TEST(KalcastOptions, NumbersAreStrictAndOptionsGivenOnce) {
  const struct {
    QStringList args;
    std::int64_t periods;  // -1: refused
  } cases[] = {
      {{"--periods", "3"}, 3},      {{"--seconds", "2.56"}, 2},
      {{"--seconds", "2.57"}, 3},   {{"--periods", "0x10"}, -1},
      {{"--periods", " 3"}, -1},    {{"--periods", "0"}, -1},
      {{"--seconds", "nan"}, -1},   {{"--seconds", "inf"}, -1},
      {{"--seconds", "1e300"}, -1}, {{"--periods", "2", "--periods", "3"}, -1},
      {{"--crawl", "--crawl"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    KalcastOptions options;
    QString error;
    int exitCode = -1;
    const bool ok = parseKalcastOptions(QStringList{"kalcast"} + c.args, options, &error, &exitCode);
    if (c.periods < 0) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(exitCode, 2);
      EXPECT_TRUE(error.startsWith(c.args.front())) << error.toStdString();
    } else {
      EXPECT_TRUE(ok) << error.toStdString();
      EXPECT_EQ(options.periods, c.periods);
    }
  }
}

// The signal file may not be the picture it is made from, by any name.
TEST(KalcastOptions, OutputThatIsTheVideoIsRefused) {
  const std::string dir = ::testing::TempDir();
  const QString picture = QString::fromStdString(dir + "kalcast_options_card.png");
  {
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("png");
  }
  KalcastOptions options;
  QString error;
  int exitCode = -1;
  EXPECT_FALSE(parseKalcastOptions({"kalcast", picture, "--output", picture}, options, &error, &exitCode));
  EXPECT_EQ(exitCode, 2);
  EXPECT_TRUE(error.contains("same file")) << error.toStdString();
  QFile::remove(picture);
}

}  // namespace
}  // namespace kal
