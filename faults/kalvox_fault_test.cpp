// kalvox on a user's worst day: outputs that are devices, FIFOs or the input
// itself, a full disk, folders that already hold pictures, stop signals in the
// middle of the work, inputs that are streams, and odd option values. Each
// case checks that the user's files are exactly as they were and that the
// failure is said in one line with exit status 2. The full disk is a file
// size limit (ulimit -f, with SIGXFSZ ignored), which fails a write part way
// like a full disk does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "formats/movie_frame.h"
#include "formats/picture_signal.h"
#include "platform/sound_file/sound_file_writer.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class KalvoxFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kal_kalvox_fault_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    kalvox_ = std::string(std::getenv("KAL_BIN")) + "/kalvox";
    ASSERT_EQ(run("testcard card.png"), 0) << err_;
    ASSERT_EQ(run("encode card.png -o in.wav --rate 9600 --repeat 3"), 0) << err_;
    // A movie file of 40 frames of varied bytes.
    std::string frames(40 * kFrameBytes, '\0');
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<char>(i * 7 % 251);
    std::ofstream(path("in.49"), std::ios::binary) << frames;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs `kalvox ARGS` in the test folder through the shell, with `prefix`
  // (shell commands such as a ulimit, or a pipe into a "{" group that takes
  // the place of the usual </dev/null) first; returns the exit status, with
  // standard error in err_. Stopped after 60 s, so a hang fails instead of
  // stalling the tests.
  int run(const std::string& args, const std::string& prefix = "") {
    const std::string err = path(".stderr");
    const std::string cmd = "cd '" + dir_.string() + "' && " + prefix + " timeout 60 '" + kalvox_ + "' " + args +
                            " >/dev/null 2>'" + err + "'" +
                            (prefix.find('{') != std::string::npos ? "; }" : " </dev/null");
    const int status = std::system(("sh -c \"" + cmd + "\"").c_str());
    err_ = slurp(err);
    fs::remove(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Every file in the folder (links not followed) with its kind and content
  // (only the size of very large ones).
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      const auto status = e.symlink_status();
      const std::string name = fs::relative(e.path(), dir_).string();
      if (fs::is_symlink(status))
        files[name] = "link to " + fs::read_symlink(e.path()).string();
      else if (fs::is_regular_file(status) && e.file_size() > (1u << 26))
        files[name] = "size " + std::to_string(e.file_size());
      else if (fs::is_regular_file(status))
        files[name] = slurp(e.path());
      else
        files[name] = "kind " + std::to_string(static_cast<int>(status.type()));
    }
    return files;
  }

  void expectOneLineError(const std::string& named) const {
    EXPECT_EQ(err_.rfind("kalvox ", 0), 0u) << err_;
    EXPECT_NE(err_.find(named), std::string::npos) << err_;
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
  }

  fs::path dir_;
  std::string kalvox_;
  std::string err_;
};

// Outputs that are not a regular file, or that are an input by another name,
// are refused before anything is written; nothing in the folder changes.
TEST_F(KalvoxFaultTest, OutputsThatAreNoPlainNewFileAreRefused) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  fs::create_hard_link(path("card.png"), path("hard.png"));
  fs::create_symlink("in.wav", path("link.wav"));
  const struct {
    std::string args;
    std::string named;
  } cases[] = {
      {"decode in.wav --movie fifo", "fifo"},
      {"decode in.wav --png fifo.png --movie fifo", "fifo"},
      {"encode card.png -o fifo", "fifo"},
      {"testcard fifo", "fifo"},
      {"decode in.wav --movie /dev/null", "/dev/null"},
      {"encode card.png -o /dev/null", "/dev/null"},
      {"encode card.png -o card.png", "card.png"},
      {"encode card.png -o hard.png", "hard.png"},
      {"encode card.png -o ./link.wav --repeat 2", "link.wav"},  // in.wav is not an input here
      {"decode in.wav --movie in.wav", "in.wav"},
      {"decode in.wav --png link.wav", "link.wav"},
      {"decode link.wav --movie out.49 --png out.49", "out.49"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto before = snapshot();
    const int status = run(c.args);
    if (c.args.find("-o ./link.wav") != std::string::npos) {
      // A link is followed: its target is replaced, the link stays.
      EXPECT_EQ(status, 0) << err_;
      EXPECT_TRUE(fs::is_symlink(path("link.wav")));
      continue;
    }
    EXPECT_EQ(status, 2);
    expectOneLineError(c.named);
    EXPECT_EQ(snapshot(), before);
  }
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A full disk fails every output, small pictures too: exit status 2, and the
// files there before are as they were.
TEST_F(KalvoxFaultTest, AFullDiskIsReportedAndLeavesNothingHalfWritten) {
  const std::string fullDisk = "trap '' XFSZ; ulimit -f 1;";  // 512 bytes: room for the message
  std::ofstream(path("old.png")) << "the user's picture";
  const char* cases[] = {
      "testcard new.png",
      "testcard old.png",
      "decode in.wav --png new.png",
      "decode in.wav --png-dir frames",
      "decode in.wav --movie new.49",
      "view in.49 --png-dir frames",
      "encode card.png -o new.wav",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    const auto before = snapshot();
    EXPECT_EQ(run(args, fullDisk), 2);
    expectOneLineError("");
    EXPECT_EQ(snapshot(), before);
  }
}

// Existing numbered pictures are the user's: refused without --force, and a
// failed run removes only the pictures it added.
TEST_F(KalvoxFaultTest, PictureFoldersKeepTheUsersPictures) {
  fs::create_directory(path("frames"));
  std::ofstream(path("frames/000001.png")) << "mine";
  std::ofstream(path("frames/000002.png")) << "mine too";
  std::ofstream(path("frames/notes.txt")) << "notes";
  for (const char* args : {"decode in.wav --png-dir frames", "view in.49 --png-dir frames"}) {
    SCOPED_TRACE(args);
    const auto before = snapshot();
    EXPECT_EQ(run(args), 2);
    expectOneLineError("--force");
    EXPECT_EQ(snapshot(), before);
  }
  // With --force the run may replace them, but a run that fails on the way
  // (here the disk fills after a few pictures) removes only what it added.
  const auto before = snapshot();
  EXPECT_EQ(run("view in.49 --png-dir frames --force", "trap '' XFSZ; ulimit -f 40;"), 2);
  for (const auto& e : fs::directory_iterator(path("frames"))) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "000001.png" || name == "000002.png" || name == "notes.txt") << name;
  }
  EXPECT_EQ(slurp(path("frames/notes.txt")), "notes");
  ASSERT_EQ(run("view in.49 --png-dir frames --force --ticks 3"), 0) << err_;
  EXPECT_TRUE(QImage(QString::fromStdString(path("frames/000002.png"))).width() > 0);
  EXPECT_TRUE(fs::exists(path("frames/000003.png")));
}

// A replaced file keeps its permission bits.
TEST_F(KalvoxFaultTest, ReplacedOutputsKeepTheirPermissions) {
  const struct {
    std::string args;
    std::string output;
    fs::perms perms;
  } cases[] = {
      {"encode card.png -o out.wav", "out.wav", fs::perms(0600)},
      {"decode in.wav --movie out.49", "out.49", fs::perms(0640)},
      {"testcard out.png", "out.png", fs::perms(0604)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::ofstream(path(c.output)) << "old";
    fs::permissions(path(c.output), c.perms);
    ASSERT_EQ(run(c.args), 0) << err_;
    EXPECT_NE(slurp(path(c.output)), "old");
    EXPECT_EQ(fs::status(path(c.output)).permissions(), c.perms);
  }
}

// SIGTERM, SIGINT or SIGHUP in the middle of the work removes this run's
// temporary file and the pictures it wrote; the program ends by the signal.
TEST_F(KalvoxFaultTest, StopSignalsRemoveWhatTheRunStarted) {
  // A long recording and a long movie to work on.
  {
    SoundFileWriter w(path("long.wav"), kRxSampleRate, kRxSampleRate);
    std::vector<std::int16_t> noise(kCaptureSamples);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::int16_t>((i * 7919) % 4001 - 2000);
    for (int b = 0; b < 3000; ++b) w.write(noise);
    w.commit();
  }
  std::ofstream(path("keep.wav")) << "the user's file";
  const struct {
    std::vector<std::string> args;
    int signal;
    std::string sign;  // a file whose appearance shows the work is under way
  } cases[] = {
      {{"encode", "card.png", "-o", "keep.wav", "--repeat", "10000"}, SIGTERM, ".keep.wav.partial-"},
      {{"decode", "long.wav", "--movie", "keep.wav", "--png-dir", "frames"}, SIGINT, "frames/000002.png"},
      {{"view", "in.49", "--png-dir", "frames", "--ticks", "1000000"}, SIGHUP, "frames/000002.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const auto before = snapshot();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      std::vector<char*> argv = {kalvox_.data()};
      for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execv(kalvox_.c_str(), argv.data());
      ::_exit(127);
    }
    // Wait (up to a minute) until the work is under way.
    bool started = false;
    const fs::path sign = dir_ / c.sign;
    for (int i = 0; i < 6000 && !started; ++i) {
      // Files come and go meanwhile: every step may fail and is tried again.
      std::error_code ec;
      for (fs::directory_iterator it(sign.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(sign.filename().string(), 0) == 0) started = true;
      }
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(started);
    ::kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(snapshot(), before);
  }
}

// Inputs that are streams (a FIFO with no writer, standard input through
// /dev/stdin) are refused at once with what is wrong, instead of waiting or
// being called empty.
TEST_F(KalvoxFaultTest, StreamInputsAreRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  const struct {
    std::string args;
    std::string prefix;
    std::string reason;
  } cases[] = {
      {"decode fifo", "", "use - to read a stream"},
      {"decode /dev/stdin", "cat in.wav | { ", "use - to read a stream"},
      {"encode fifo -o out.wav", "", "is a FIFO"},
      {"view fifo --png-dir frames", "", "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto before = snapshot();
    EXPECT_EQ(run(c.args, c.prefix), 2);
    expectOneLineError(c.reason);
    EXPECT_EQ(snapshot(), before);
  }
}

// Damaged or odd inputs and option values: one line that says what is wrong.
TEST_F(KalvoxFaultTest, BadValuesAndDamagedFilesGiveOneClearLine) {
  // A PNG cut in the middle of its picture data, and a WAV file longer than
  // its header says (as when a writer's 32-bit sizes wrapped past 4 GB).
  const std::string card = slurp(path("card.png"));
  std::ofstream(path("cut.png"), std::ios::binary) << card.substr(0, card.size() / 2);
  std::ofstream(path("wrapped.wav"), std::ios::binary) << slurp(path("in.wav")) << std::string(1 << 20, '\1');
  // The same as a 32-bit writer leaves it past 4 GB: sizes that wrapped, so the
  // header counts the length less 4 GB (a sparse file, no disk is used).
  fs::copy_file(path("in.wav"), path("past4g.wav"));
  fs::resize_file(path("past4g.wav"), fs::file_size(path("in.wav")) + (std::uintmax_t{1} << 32));
  {
    // A WAV header with a sample rate of 0.
    std::string bytes = slurp(path("in.wav"));
    bytes.replace(24, 4, std::string(4, '\0'));
    std::ofstream(path("norate.wav"), std::ios::binary) << bytes;
  }
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"decode in.wav --tune 0x10", "--tune: expects a number from -24 to 24, not '0x10'"},
      {"decode in.wav --tune ' 3'", "--tune: expects a number from -24 to 24, not ' 3'"},
      {"decode in.wav --tune nan", "--tune: expects a number from -24 to 24"},
      {"encode card.png -o o.wav --repeat 0x10", "--repeat: expects a whole number from 1 to 10000"},
      {"encode card.png -o o.wav --repeat 2 --repeat 3", "--repeat: given more than once"},
      {"decode in.wav --large --large", "--large: given more than once"},
      {"encode card.png -o o.wav --rate 44100", "--rate: must be 48000 or 9600"},
      {"encode card.png -o o.wav --rate fast", "--rate: must be 48000 or 9600"},
      {"encode cut.png -o o.wav", "cut.png: not a picture that can be read"},
      {"decode wrapped.wav", "wrapped.wav: the header says the file has"},
      {"decode past4g.wav", "past4g.wav: the header says the file has"},
      {"decode norate.wav", "norate.wav: the header's sample rate or channel count is not usable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto before = snapshot();
    EXPECT_EQ(run(c.args), 2);
    expectOneLineError(c.message);
    EXPECT_EQ(snapshot(), before);
  }
  ASSERT_EQ(run("decode in.wav --movie one.49"), 0) << err_;
}

// A picture of 6000 x 6000 pixels is more than Qt reads by default; the
// machine can hold it, so it is sent like any other.
TEST_F(KalvoxFaultTest, VeryLargePicturesAreRead) {
  QImage big(6000, 6000, QImage::Format_RGB888);
  big.fill(QColor(10, 200, 30));
  ASSERT_TRUE(big.save(QString::fromStdString(path("big.png"))));
  big = QImage();
  EXPECT_EQ(run("encode big.png -o big.wav"), 0) << err_;
}

}  // namespace
}  // namespace kal
