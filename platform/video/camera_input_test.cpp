// The camera reader, with an FFmpeg test source standing in for a device.
#include "platform/video/camera_input.h"

#include "platform/video/av_log_capture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

namespace kal {
namespace {

// Covers a format with a URL that holds colons, a bare device path and an explicit format; empty
// text is the failing case.
TEST(CameraSettings, ParsesFormatAndUrl) {
  struct Case {
    const char* text;
    const char* format;
    const char* device;
  } cases[] = {
      {"lavfi:testsrc=size=320x240:rate=30", "lavfi", "testsrc=size=320x240:rate=30"},
      {"/dev/video2", "v4l2", "/dev/video2"},
      {"v4l2:/dev/video1", "v4l2", "/dev/video1"},
  };
  for (const auto& c : cases) {
    CameraSettings s;
    ASSERT_TRUE(CameraSettings::parse(c.text, s)) << c.text;
    EXPECT_EQ(s.format, c.format);
    EXPECT_EQ(s.device, c.device);
  }
  CameraSettings s;
  EXPECT_FALSE(CameraSettings::parse("", s));
}

// The lavfi test source stands in for a camera at 320x240, scaled to an unrelated 160x128 with
// packed rows.
TEST(CameraInput, TestSourceGivesScaledFrames) {
  CameraSettings settings;
  ASSERT_TRUE(CameraSettings::parse("lavfi:testsrc=size=320x240:rate=30", settings));
  CameraInput camera;
  std::string error;
  ASSERT_TRUE(camera.open(settings, &error)) << error;
  RgbPicture picture;
  // The test source is not live, so this first call reads until one frame decodes.
  ASSERT_TRUE(camera.latestFrame(160, 128, picture));
  EXPECT_EQ(picture.width, 160);
  EXPECT_EQ(picture.height, 128);
  EXPECT_EQ(picture.rgb.size(), 160u * 128u * 3u);
}

// A device that does not exist fails in avformat_open_input, and the camera stays closed, so
// latestFrame gives nothing. An unknown format fails before any device is opened, and the error
// names the format.
TEST(CameraInput, MissingDeviceIsAnErrorNotACrash) {
  CameraSettings settings;
  settings.device = "/dev/no-such-video-device";
  CameraInput camera;
  std::string error;
  EXPECT_FALSE(camera.open(settings, &error));
  EXPECT_FALSE(error.empty());
  RgbPicture picture;
  EXPECT_FALSE(camera.latestFrame(160, 128, picture));
  settings.format = "no-such-format";
  EXPECT_FALSE(camera.open(settings, &error));
  EXPECT_NE(error.find("no-such-format"), std::string::npos);
}

TEST(CameraInput, LibraryLogIsCaughtNotPrinted) {
  // The level lets errors through to the collector, and the first take empties lines left by
  // earlier tests.
  av_log_set_level(AV_LOG_ERROR);
  av::captureLog();
  av::takeLoggedLines();
  CameraSettings settings;
  settings.device = "/dev/no-such-video-device";
  CameraInput camera;
  std::string error;
  ASSERT_FALSE(camera.open(settings, &error));
  const std::vector<std::string> lines = av::takeLoggedLines();
  ASSERT_FALSE(lines.empty());
  // The line names the device, has the object address stripped from its prefix and its line end
  // removed, and taking empties the queue.
  EXPECT_NE(lines.front().find("/dev/no-such-video-device"), std::string::npos) << lines.front();
  EXPECT_EQ(lines.front().find(" @ 0x"), std::string::npos) << "no object address: " << lines.front();
  EXPECT_EQ(lines.front().back() == '\n', false);
  EXPECT_TRUE(av::takeLoggedLines().empty());
  // The default callback is restored so that later tests print the library's log as usual.
  av_log_set_callback(av_log_default_callback);
}

}  // namespace
}  // namespace kal
