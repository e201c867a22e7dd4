// Test helper: listens to what a PulseAudio sink plays, through `parec` on its
// monitor with a short latency, and notes on the steady clock when the first
// and the last sound (any sample not zero) went through. Run against the
// private server of private_pulse_server.h.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kal::testing {

class SinkMonitor {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SinkMonitor(const std::string& sink = "kal_null") {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {
        "parec", "--device=" + sink + ".monitor", "--latency-msec=5", "--format=s16le", "--rate=48000", "--channels=1",
        "--raw"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    const int failed = ::posix_spawnp(&pid_, "parec", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (failed != 0) {
      ::close(pipeFds[0]);
      pid_ = -1;
      return;
    }
    fd_ = pipeFds[0];
    reader_ = std::thread([this] { read(); });
  }
  ~SinkMonitor() { stop(); }
  SinkMonitor(const SinkMonitor&) = delete;
  SinkMonitor& operator=(const SinkMonitor&) = delete;

  bool running() const { return pid_ > 0; }
  // Samples received so far (the monitor delivers silence too, so this grows
  // as soon as the sink runs).
  std::int64_t samples() const { return samples_; }

  std::optional<Clock::time_point> firstSound() const {
    std::lock_guard lock(mutex_);
    return first_;
  }
  std::optional<Clock::time_point> lastSound() const {
    std::lock_guard lock(mutex_);
    return last_;
  }

  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  void read() {
    std::vector<std::int16_t> buffer(4800);
    std::size_t carry = 0;  // an odd byte left from the last read
    char* bytes = reinterpret_cast<char*>(buffer.data());
    for (;;) {
      const ssize_t n = ::read(fd_, bytes + carry, buffer.size() * 2 - carry);
      if (n <= 0) return;
      const auto now = Clock::now();
      const std::size_t total = carry + static_cast<std::size_t>(n);
      const std::size_t count = total / 2;
      // A chunk arrives as its last sample is played; earlier samples were
      // played that much before.
      auto timeOf = [&](std::size_t i) { return now - std::chrono::microseconds((count - 1 - i) * 1000000 / 48000); };
      std::optional<std::size_t> firstIndex, lastIndex;
      for (std::size_t i = 0; i < count; ++i) {
        if (buffer[i] == 0) continue;
        if (!firstIndex) firstIndex = i;
        lastIndex = i;
      }
      {
        std::lock_guard lock(mutex_);
        if (firstIndex && !first_) first_ = timeOf(*firstIndex);
        if (lastIndex) last_ = timeOf(*lastIndex);
      }
      samples_ += static_cast<std::int64_t>(count);
      carry = total % 2;
      if (carry) bytes[0] = bytes[total - 1];
    }
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::optional<Clock::time_point> first_, last_;
  std::atomic<std::int64_t> samples_{0};
};

}  // namespace kal::testing
