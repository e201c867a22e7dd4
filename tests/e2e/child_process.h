// A program started with its own environment additions and working folder,
// waited for with a deadline and, if it is still running when its owner goes,
// stopped by its process id (SIGTERM, then SIGKILL).
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace kal::e2e {

class ChildProcess {
 public:
  // Starts `argv[0]` (a path) with `argv`, the current environment plus
  // `extraEnv` ("NAME=value", replacing a variable of that name), in `folder`.
  // Standard output and error go to `logFile` (appended). Check started().
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
               const std::string& folder, const std::string& logFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& startError() const { return startError_; }

  // Waits until the program ends or `limit` has passed. Returns true when it
  // ended; exitCode() is then its exit status (128 + signal when killed).
  bool wait(std::chrono::milliseconds limit);
  int exitCode() const { return exitCode_; }

  // SIGTERM, a grace period, then SIGKILL; reaps the process.
  void stop();

 private:
  pid_t pid_ = -1;
  int exitCode_ = -1;
  std::string startError_;
};

// Runs a program to its end (at most `limit`); returns its exit status, or -1
// when it could not be started or did not end in time. `output` gets what it
// wrote to standard output and error.
int runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
             std::chrono::milliseconds limit, std::string* output);

}  // namespace kal::e2e
