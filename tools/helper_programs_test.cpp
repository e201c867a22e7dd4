// kalvox and its helper programs: kalvox loads none of Qt, FFmpeg and hamlib;
// each command runs where it belongs, found from kalvox's own place (through
// a link as well); without its helper a command says so in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/kalvox_command_test.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

class HelperProgramsTest : public KalvoxCommandTest {
 protected:
  // The shared libraries the loader maps for `program` (as ldd lists them).
  std::string loadedLibraries(const fs::path& program) {
    const std::string out = path(".libraries");
    const std::string command = "LD_TRACE_LOADED_OBJECTS=1 '" + program.string() + "' >'" + out + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return slurp(out);
  }
  fs::path helper(const std::string& name) const { return kalvox_.parent_path().parent_path() / "lib/kalvox" / name; }
};

TEST_F(HelperProgramsTest, KalvoxLoadsNeitherQtNorFfmpegNorHamlib) {
  struct Case {
    fs::path program;
    std::vector<std::string> loads;
    std::vector<std::string> never;
  };
  const std::vector<Case> cases = {
      {kalvox_, {"libsndfile.so", "libfftw3f.so"}, {"libQt6", "libav", "libswscale", "libhamlib"}},
      {helper("kalvox-pictures"), {"libQt6Gui.so"}, {"libav", "libQt6Multimedia", "libhamlib"}},
      {helper("kalvox-video"), {"libQt6Gui.so", "libavformat.so"}, {"libQt6Multimedia", "libhamlib"}},
  };
  for (const Case& c : cases) {
    const std::string libraries = loadedLibraries(c.program);
    for (const std::string& name : c.loads)
      EXPECT_NE(libraries.find(name), std::string::npos) << c.program << ": " << name;
    for (const std::string& name : c.never)
      EXPECT_EQ(libraries.find(name), std::string::npos) << c.program << ": " << name;
  }
}

// Every command as a user runs it, by the program's name and through a link
// to it (the helpers are found from where the program really is).
TEST_F(HelperProgramsTest, EveryCommandRunsFromTheBuild) {
  fs::create_symlink(kalvox_, path("linked-kalvox"));
  std::vector<std::string> commands = {"encode", "decode", "view", "testcard", "testpicture", "compare", "channel"};
  // A build without the Qt sound output has send and devices only to say so.
  if (KAL_SOUND_COMMANDS) commands.insert(commands.end(), {"send", "devices"});
  for (const std::string& command : commands) {
    EXPECT_EQ(kalvox(command + " --help"), 0) << command << ": " << lastError_;
    EXPECT_NE(lastOutput_.find("usage: kalvox " + command), std::string::npos) << command;
    const std::string viaLink = "cd '" + dir_.string() + "' && ./linked-kalvox " + command + " --help >/dev/null 2>&1";
    EXPECT_EQ(std::system(viaLink.c_str()), 0) << command << " through a link";
  }
}

// kalvox alone, without its lib/kalvox folder: what it runs itself still
// works, every other command fails in one line naming the missing helper.
TEST_F(HelperProgramsTest, MissingHelperIsOneLineError) {
  fs::create_directories(dir_ / "bin");
  fs::copy_file(kalvox_, dir_ / "bin/kalvox");
  kalvox_ = dir_ / "bin/kalvox";
  struct Case {
    std::string args;
    std::string helper;  // empty: kalvox runs it itself
  };
  const std::vector<Case> cases = {
      {"--version", ""},
      {"decode --help", ""},
      {"channel --help", ""},
      {"decode in.wav --movie out.49 --tune 3", ""},  // no pictures: kalvox itself (fails on the missing file)
      {"decode in.wav --png out.png", "kalvox-pictures"},
      {"decode in.wav --png-dir=frames", "kalvox-pictures"},
      {"decode in.wav --pictures whole --auto-tune", "kalvox-pictures"},
      {"encode card.png -o s.wav", "kalvox-pictures"},
      {"testcard card.png", "kalvox-pictures"},
      {"testpicture bars bars.png", "kalvox-pictures"},
      {"compare a.png b.png", "kalvox-pictures"},
      {"view in.49 --png-dir frames", "kalvox-video"},
      {"send card.png", "kalvox-radio"},
      {"devices", "kalvox-radio"},
  };
  for (const Case& c : cases) {
    const int status = kalvox(c.args);
    const std::string missing = "cannot run the helper program " + (dir_ / "lib/kalvox" / c.helper).string();
    if (c.helper.empty()) {
      EXPECT_EQ(lastError_.find("helper program"), std::string::npos) << c.args << ": " << lastError_;
      continue;
    }
    EXPECT_EQ(status, 2) << c.args;
    const std::string command = c.args.substr(0, c.args.find(' '));
    EXPECT_EQ(lastError_.rfind("kalvox " + command + ": " + missing + ": ", 0), 0u) << c.args << ": " << lastError_;
    EXPECT_EQ(std::count(lastError_.begin(), lastError_.end(), '\n'), 1) << c.args << ": " << lastError_;
  }
  EXPECT_EQ(kalvox("decode --help"), 0);
}

// kalvox encodes plain PNG pictures itself, the same bytes as its helper
// would; a picture only Qt reads hands the command over before anything is
// written.
TEST_F(HelperProgramsTest, PlainPngPicturesAreEncodedWithoutTheHelper) {
  ASSERT_EQ(kalvox("testcard card.png"), 0) << lastError_;
  ASSERT_EQ(kalvox("encode card.png card.png -o full.wav"), 0) << lastError_;
  std::ofstream(path("card.ppm")) << "P6\n96 128\n255\n" << std::string(96 * 128 * 3, '\x40');
  fs::create_directories(dir_ / "bin");
  fs::copy_file(kalvox_, dir_ / "bin/kalvox");
  kalvox_ = dir_ / "bin/kalvox";
  ASSERT_EQ(kalvox("encode card.png card.png -o alone.wav"), 0) << lastError_;
  EXPECT_EQ(slurp(path("alone.wav")), slurp(path("full.wav")));
  EXPECT_EQ(kalvox("encode card.png card.ppm -o mixed.wav"), 2);
  EXPECT_NE(lastError_.find("cannot run the helper program " + (dir_ / "lib/kalvox/kalvox-pictures").string()),
            std::string::npos)
      << lastError_;
  EXPECT_FALSE(fs::exists(path("mixed.wav")));
}

}  // namespace
}  // namespace kal
