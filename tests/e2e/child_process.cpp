/*
 * Starts a program through posix_spawn with a merged environment, an optional working folder and a
 * log file that takes both standard output and standard error, with standard input read from
 * /dev/null. ChildProcess holds the process id from a successful start until the process is
 * reaped; wait() polls for the end up to a deadline, and stop() and the destructor escalate from
 * SIGTERM to SIGKILL. runToEnd wraps one run in a temporary log file, reading it back only after
 * the child object has gone.
 */
#include "tests/e2e/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kal::e2e {
namespace {

// An inherited variable is dropped when any entry of `extra` has the same name, the text before
// the first '='; `extra` is then appended whole, so {"HOME=/x"} puts the new HOME after the other
// variables.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers point into the strings' own buffers, so `strings` must stay alive and unchanged
// while they are used; the closing nullptr ends the list as posix_spawn requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

int statusToCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by signal 15 gives 143; a status that is neither an exit nor a signal gives -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                           const std::string& folder, const std::string& logFile) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = mergedEnvironment(extraEnv);
  std::vector<char*> argp = pointers(args);
  std::vector<char*> envp = pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (!logFile.empty()) {
    // Standard error is duplicated from the log descriptor, so both streams share one appending
    // file.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  // argp[0] is taken as a path, with no PATH search; posix_spawn returns its error number instead
  // of setting errno.
  const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // pid_ stays -1, so started() is false and wait() and stop() return at once.
  if (rc != 0) {
    startError_ = argv[0] + ": " + std::strerror(rc);
    return;
  }
  pid_ = pid;
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::wait(std::chrono::milliseconds limit) {
  // Never started, or already reaped, counts as ended.
  if (pid_ <= 0) return true;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exitCode_ = statusToCode(status);
      pid_ = -1;
      return true;
    }
    // A failure other than an interrupted call, such as no such child, is taken as the end and
    // leaves exitCode_ as it was.
    if (r < 0 && errno != EINTR) {
      pid_ = -1;
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void ChildProcess::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Up to five seconds after SIGTERM, then SIGKILL and up to five more.
  if (wait(std::chrono::seconds(5))) return;
  kill(pid_, SIGKILL);
  wait(std::chrono::seconds(5));
}

int runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
             std::chrono::milliseconds limit, std::string* output) {
  // mkstemp makes a unique empty file; it is closed at once because the child opens it again by
  // name.
  char logName[] = "/tmp/kal-e2e-log-XXXXXX";
  const int fd = mkstemp(logName);
  if (fd < 0) return -1;
  close(fd);
  int code = -1;
  {
    ChildProcess child(argv, extraEnv, "", logName);
    if (child.started() && child.wait(limit)) code = child.exitCode();
  }
  if (output) {
    std::ifstream in(logName);
    output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  unlink(logName);
  return code;
}

}  // namespace kal::e2e
