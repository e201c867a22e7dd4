// Test helpers for keying timelines: a key that only records when it was
// keyed and released, and a watcher that polls another program's radio (for
// example through rigctld) and records when its state changed. Both use the
// steady clock.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "keying/transmitter_key.h"

namespace kal::testing {

struct KeyChange {
  std::chrono::steady_clock::time_point when;
  bool on;
};

class KeyLog {
 public:
  void add(bool on) {
    std::lock_guard lock(mutex_);
    if (changes_.empty() ? on : changes_.back().on != on) changes_.push_back({std::chrono::steady_clock::now(), on});
  }
  std::vector<KeyChange> changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<KeyChange> changes_;
};

class RecordingKey final : public TransmitterKey {
 public:
  explicit RecordingKey(std::shared_ptr<KeyLog> log) : log_(std::move(log)) {}
  bool open(std::string*) override { return open_ = true; }
  void close() override {
    if (on_) keyOff(nullptr);
    open_ = false;
  }
  bool isOpen() const override { return open_; }
  bool keyOn(std::string* error) override { return set(true, error); }
  bool keyOff(std::string* error) override { return set(false, error); }
  KeyState state() override { return open_ ? (on_ ? KeyState::On : KeyState::Off) : KeyState::Unknown; }
  bool readsBack() const override { return false; }
  std::string name() const override { return "the recording key"; }

  bool refuseKeying = false;  // keyOn fails, as a radio that does not answer

 private:
  bool set(bool on, std::string* error) {
    if (on && refuseKeying) {
      if (error) *error = "the recording key: refused";
      return false;
    }
    on_ = on;
    log_->add(on);
    return true;
  }

  std::shared_ptr<KeyLog> log_;
  bool open_ = false;
  bool on_ = false;
};

// Polls `key` (open already) every two milliseconds on a thread of its own.
class KeyWatcher {
 public:
  explicit KeyWatcher(TransmitterKey& key) : key_(key), thread_([this] { run(); }) {}
  ~KeyWatcher() {
    stop_ = true;
    thread_.join();
  }
  std::vector<KeyChange> changes() const { return log_.changes(); }
  bool on() const { return on_; }

 private:
  void run() {
    while (!stop_) {
      const KeyState state = key_.state();
      if (state != KeyState::Unknown) {
        on_ = state == KeyState::On;
        log_.add(on_);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  TransmitterKey& key_;
  KeyLog log_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> on_{false};
  std::thread thread_;
};

}  // namespace kal::testing
