// kalvox send against a private sound server: keyed before the first sample
// reaches the sink and released after the last (the serial line keying of a
// pseudo-terminal, recorded with its times by the preloaded modem fake), and
// released whenever the run cannot go on (the dummy radio behind rigctld).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "keying/hamlib_key.h"
#include "keying/key_recorder.h"
#include "keying/rigctld_process.h"
#include "platform/serial/pseudo_terminal.h"
#include "platform/testing/private_pulse_server.h"
#include "platform/testing/sink_monitor.h"

// The process environment, copied into every spawned run so that it inherits everything the test
// process has, plus any extra variables it is given.
extern char** environ;

namespace kal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Truncates toward zero, so 1.9 ms counts as 1, and a negative difference stays negative for the
// lead and tail checks to catch.
long long ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// kalvox send run as its own process, its standard error kept in a file.
class SendRun {
 public:
  // The log name joins the process id with a counter shared by every run, so several runs in one
  // test never write the same file. If the spawn fails, pid_ stays -1, and wait() then reports -1
  // without blocking.
  explicit SendRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
      : log_(fs::temp_directory_path() /
             ("kal_send_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + ".log")) {
    // The program path is used exactly as given, because posix_spawn does not search PATH. KAL_BIN
    // must therefore name the folder that holds kalvox.
    std::vector<std::string> args = {std::string(std::getenv("KAL_BIN")) + "/kalvox", "send"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error (descriptor 2) goes to the log, truncated for each run, and standard output
    // is discarded. errors() reads only what the program wrote to standard error.
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> variables = environment;
    // The given variables come first in the array, and the inherited environment follows them.
    for (char** v = environ; *v; ++v) variables.push_back(*v);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // A run that is still going is killed and reaped before its log is deleted, so a failed
  // assertion never leaves a kalvox process behind.
  ~SendRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    fs::remove(log_);
  }
  // Used to stop a run that is keyed and still sending.
  void signal(int number) { ::kill(pid_, number); }
  // The exit status, or -1 when it did not end normally.
  int wait() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return status_;
  }
  // Reads the whole log as it stands at the moment of the call. After wait() it holds everything
  // the run printed.
  std::string errors() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static inline int counter_ = 0;
  fs::path log_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// The sound server and the test card are made once per suite and shared by every test, while the
// rigctld daemon and its observer belong to each test.
class SendCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The constructor is given the names parec and pactl. Whether the server runs is checked in
    // each test's SetUp, so a missing server skips the tests instead of failing them.
    server_ = new testing::PrivatePulseServer({QStringLiteral("parec"), QStringLiteral("pactl")});
    picture_ = fs::temp_directory_path() / ("kal_send_card_" + std::to_string(::getpid()) + ".png");
    const std::string command =
        std::string("'") + std::getenv("KAL_BIN") + "/kalvox' testcard '" + picture_.string() + "' >/dev/null";
    // The picture every send run transmits is drawn by the kalvox testcard command itself, into a
    // file named after the process id.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete server_;
    fs::remove(picture_);
  }
  void SetUp() override {
    if (!server_->running()) GTEST_SKIP() << "no private PulseAudio server (pulseaudio, parec or pactl missing)";
  }
  // The dummy radio behind rigctld, and a second connection that watches it.
  bool startRadio() {
    // Returns false without failing when the daemon could not start, so callers can skip. Only a
    // daemon that runs but never answers counts as a failure.
    daemon_ = std::make_unique<testing::RigctldProcess>();
    if (!daemon_->running()) return false;
    // A rigctld just started on a busy machine may not answer hamlib's first
    // questions in time ("IO error"): a few tries.
    std::string error;
    // Five tries with 200 ms between them give the daemon about a second to answer. Each try
    // builds a fresh HamlibKey, so a failed open leaves no half-open connection to reuse.
    for (int attempt = 0; attempt < 5; ++attempt) {
      observer_ = std::make_unique<HamlibKey>(HamlibRadio::rigctld(daemon_->address()));
      if (observer_->open(&error)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ADD_FAILURE() << error;
    return false;
  }
  // Waits up to `limit` for `condition`.
  template <typename Condition>
  static bool waitFor(Condition condition, Clock::duration limit) {
    // The condition is tested before the clock, so one that already holds returns true at once. It
    // is then polled every 2 ms until it holds or the limit has passed.
    const auto end = Clock::now() + limit;
    while (!condition()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  // This is the --key value that points kalvox at the same daemon the observer watches. It needs a
  // successful startRadio() first, because daemon_ must exist.
  std::string keyMethod() const { return "rigctld:" + daemon_->address(); }

  static inline testing::PrivatePulseServer* server_ = nullptr;
  static inline fs::path picture_;
  std::unique_ptr<testing::RigctldProcess> daemon_;
  std::unique_ptr<HamlibKey> observer_;
};

// The changes the preloaded modem fake logged, with their times.
std::vector<testing::KeyChange> rtsChanges(const fs::path& log) {
  std::vector<testing::KeyChange> changes;
  std::ifstream in(log);
  std::string line, ns;
  // Each record is read as two words, a name and a nanosecond count. Only names starting with RTS
  // are kept, and only "RTS+" counts as keyed. The count becomes a steady_clock time, so it can be
  // subtracted from the sink monitor's times.
  while (in >> line >> ns) {
    if (line.rfind("RTS", 0) != 0) continue;
    changes.push_back({Clock::time_point(std::chrono::nanoseconds(std::stoll(ns))), line == "RTS+"});
  }
  return changes;
}

TEST_F(SendCommandTest, KeyedFromBeforeTheFirstSampleToAfterTheLast) {
  testing::PseudoTerminal pty;
  if (!pty.valid()) GTEST_SKIP() << "no pseudo-terminals on this machine";
  const fs::path log = fs::temp_directory_path() / ("kal_send_modem_" + std::to_string(::getpid()) + ".log");
  fs::remove(log);
  // The modem fake is loaded through LD_PRELOAD into the kalvox process only. It logs each change
  // to the pseudo-terminal's RTS line into the file named by KAL_FAKE_MODEM_LOG.
  const std::string preload = std::string(std::getenv("KAL_BIN")) + "/../tests/libkal_fake_pty_modem_preload.so";
  ASSERT_TRUE(fs::exists(preload)) << preload;
  testing::SinkMonitor sink;
  ASSERT_TRUE(sink.running());
  SendRun run({picture_.string(), "--key", "rts:" + pty.path(), "--repeat", "2"},
              {"LD_PRELOAD=" + preload, "KAL_FAKE_MODEM_LOG=" + log.string()});
  // The run must have ended before the log is read, so that the release is already written.
  ASSERT_EQ(run.wait(), 0) << run.errors();
  std::this_thread::sleep_for(100ms);  // the monitor's last pieces

  // Opening drops the line; then keyed once and released once.
  const auto changes = rtsChanges(log);
  fs::remove(log);
  // Three changes are expected: the drop made on opening the line, then one key and one release. A
  // second keying between the two repeats would make four.
  ASSERT_EQ(changes.size(), 3u) << run.errors();
  ASSERT_TRUE(!changes[0].on && changes[1].on && !changes[2].on);
  const auto first = sink.firstSound(), last = sink.lastSound();
  ASSERT_TRUE(first && last);
  // lead is the time from keying to the first sound, and tail the time from the last sound to the
  // release. For example, keying 250 ms before the first sample gives a lead of 250, which passes
  // the 300 limit.
  const long long lead = ms(*first - changes[1].when), tail = ms(changes[2].when - *last);
  std::printf("keyed %lld ms before the first sample, released %lld ms after the last; signal %lld ms\n", lead, tail,
              ms(*last - *first));
  EXPECT_GT(lead, 0);
  EXPECT_LE(lead, 200 + 100);  // the lead time, then within 100 ms
  EXPECT_GT(tail, 0);
  EXPECT_LE(tail, 100 + 100);  // the tail, then within 100 ms
  // The factor 2 matches --repeat 2; the whole sound span must be within 100 ms of 2 × 1280 ms.
  EXPECT_NEAR(ms(*last - *first), 2 * 1280, 100);
  EXPECT_NE(run.errors().find("released RTS of " + pty.path()), std::string::npos) << run.errors();
}

TEST_F(SendCommandTest, ReleasedWhenTheRunCannotGoOn) {
  struct Case {
    const char* what;
    int signal;        // sent once keyed (0: none)
    bool suspendSink;  // the sound output stalls once keyed
    int releasedWithinMs;
    const char* message;
  };
  // releasedWithinMs is counted from the moment of the cut. A stall allows the 2 s named in its
  // message plus 500 ms.
  const Case cases[] = {
      {"SIGTERM", SIGTERM, false, 200, "stopped by SIGTERM; transmitter released"},
      {"SIGHUP", SIGHUP, false, 200, "stopped by SIGHUP; transmitter released"},
      {"stalled output", 0, true, 2000 + 500, "Sound output stalled for 2 s: transmitter released"},
  };
  // One daemon and one observer serve all three cases, one after another.
  if (!startRadio()) GTEST_SKIP() << "rigctld is not installed or did not start";
  for (const Case& c : cases) {
    // A fresh watcher for each case, so changes() holds only this case's keying.
    testing::KeyWatcher radio(*observer_);
    // Twenty repeats keep the run sending well past the moment it is cut.
    SendRun run({picture_.string(), "--key", keyMethod(), "--repeat", "20"});
    ASSERT_TRUE(waitFor([&] { return radio.on(); }, 10s)) << c.what << ": " << run.errors();
    // The cut comes 300 ms into the transmission. cut is taken after this pause and just before
    // the signal or the suspension.
    std::this_thread::sleep_for(300ms);
    const auto cut = Clock::now();
    if (c.signal) run.signal(c.signal);
    if (c.suspendSink) {
      // kal_null is the server's default output, as the devices listing shows, so suspending it
      // stalls what kalvox is playing into.
      ASSERT_EQ(std::system("pactl suspend-sink kal_null 1"), 0);
    }
    // The wait allows a second beyond the limit, so a late release still ends the wait. The check
    // on the measured time below then reports how late it was.
    EXPECT_TRUE(waitFor([&] { return !radio.on(); }, std::chrono::milliseconds(c.releasedWithinMs + 1000))) << c.what;
    EXPECT_EQ(run.wait(), 1) << c.what;
    if (c.suspendSink) {
      // Resumes the sink so that the next case and the later tests play again.
      EXPECT_EQ(std::system("pactl suspend-sink kal_null 0"), 0);
    }
    const auto changes = radio.changes();
    ASSERT_FALSE(changes.empty()) << c.what;
    EXPECT_FALSE(changes.back().on) << c.what;
    // For example, SIGTERM sent at cut and a release seen 120 ms later gives 120, within the 200
    // allowed.
    EXPECT_LE(ms(changes.back().when - cut), c.releasedWithinMs) << c.what;
    EXPECT_NE(run.errors().find(c.message), std::string::npos) << c.what << ": " << run.errors();
  }
}

TEST_F(SendCommandTest, NoRadioNoSendingAndBadInputSaysWhy) {
  if (!startRadio()) GTEST_SKIP() << "rigctld is not installed or did not start";
  const std::string nobody = "rigctld:127.0.0.1:" + std::to_string(testing::freeLocalPort());
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  // A radio that cannot be reached ends with status 1, and bad arguments end with status 2. Each
  // message is checked as the start of standard error.
  const Case cases[] = {
      {{picture_.string(), "--key", nobody},
       1,
       "kalvox send: rigctld at " + nobody.substr(8) + ": cannot reach the radio: "},
      {{picture_.string(), "--key", "ptt:/dev/ttyUSB0"},
       2,
       "kalvox send: --key: \"ptt:/dev/ttyUSB0\": unknown way of keying"},
      {{picture_.string(), "--device", "no such output"},
       2,
       "kalvox send: --device: no sound output \"no such output\""},
      {{"/nonexistent/picture.png", "--key", keyMethod()}, 2, "kalvox send: /nonexistent/picture.png: "},
      {{}, 2, "kalvox send: no picture given"},
  };
  for (const Case& c : cases) {
    // Each case gets its own monitor. After a 100 ms pause, it must have heard nothing from the
    // failed run.
    testing::SinkMonitor sink;
    SendRun run(c.arguments);
    EXPECT_EQ(run.wait(), c.status) << c.message;
    EXPECT_EQ(run.errors().rfind(c.message, 0), 0u) << run.errors();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(sink.firstSound()) << c.message << ": nothing is played";
  }
  // None of the cases, including the one whose --key names the working daemon, may leave the real
  // radio keyed.
  EXPECT_EQ(observer_->state(), KeyState::Off);
}

TEST_F(SendCommandTest, DevicesListsTheOutputsAndInputs) {
  const std::string command = std::string("'") + std::getenv("KAL_BIN") + "/kalvox' devices";
  // Unlike SendRun, this run keeps standard output, which holds the listing. It goes through the
  // shell, so the quoted KAL_BIN path may contain spaces.
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string listing;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) listing += buffer;
  EXPECT_EQ(::pclose(pipe), 0);
  const auto outputs = listing.find("outputs:\n"), inputs = listing.find("inputs:\n");
  ASSERT_NE(outputs, std::string::npos) << listing;
  ASSERT_NE(inputs, std::string::npos) << listing;
  const auto sink = listing.find("  * KalvoxNullSink  [kal_null]\n");
  // The starred null sink must fall after the "outputs:" heading and before "inputs:", so that it
  // is listed as an output rather than an input.
  EXPECT_TRUE(sink != std::string::npos && sink > outputs && sink < inputs) << listing;  // the default output
  EXPECT_NE(listing.find("  * KalvoxCapture  [kal_capture]\n", inputs), std::string::npos) << listing;
}

}  // namespace
}  // namespace kal
