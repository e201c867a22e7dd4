// Every program answers --version and --help without a display, and a windowed
// program started without one says so in one line instead of aborting.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Outcome {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Runs a built program with no display in its environment (or, with
// `display`, that one).
Outcome runWithoutDisplay(const std::string& program, const std::string& args, const std::string& display = "") {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                              (display.empty() ? "" : "DISPLAY=" + display + " ") + "'" +
                              std::string(std::getenv("KAL_BIN")) + "/" + program + "' " + args + " 2>&1 </dev/null";
  Outcome run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return run;
}

struct Case {
  const char* program;
  const char* args;
  int status;
  const char* expected;  // text the output contains
  const char* display = "";
};

TEST(ProgramStart, AnswersWithoutADisplay) {
  const Case cases[] = {
      {"kalvox", "--version", 0, "kalvox (Kalvox) "},
      {"kalvox", "--help", 0, "usage: kalvox COMMAND"},
      {"kalvue", "--version", 0, "kalvue (Kalvox) "},
      {"kalvue", "--help", 0, "--list-devices"},
      {"kalcast", "--version", 0, "kalcast (Kalvox) "},
      {"kalcast", "--help", 0, "--video"},
      {"kalshow", "--version", 0, "kalshow (Kalvox) "},
      {"kalshow", "-h", 0, "usage: kalshow"},
      {"kalkey", "--version", 0, "kalkey (Kalvox) "},
      {"kalkey", "--help", 0, "usage: kalkey"},
      {"kalvue", "", 2, "kalvue: no display to open a window on"},
      {"kalcast", "--video x.png", 2, "kalcast: no display to open a window on"},
      {"kalshow", "x.49", 2, "kalshow: no display to open a window on"},
      {"kalkey", "", 2, "kalkey: no display to open a window on"},
      // An X display that is not there: no abort, one line.
      {"kalkey", "", 2, "kalkey: cannot open a window: could not connect to display :97", ":97"},
      {"kalvue", "", 2, "kalvue: cannot open a window: could not connect to display :97", ":97"},
      {"kalcast", "--help", 0, "--video", ":97"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    const Outcome run = runWithoutDisplay(c.program, c.args, c.display);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    if (c.status != 0) {
      EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    }
  }
}

}  // namespace
