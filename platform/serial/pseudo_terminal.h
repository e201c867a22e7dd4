#pragma once

// Test helper: a pseudo-terminal pair whose subsidiary end stands in for a
// serial device node.

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace kal::testing {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    controller_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (controller_ >= 0 && ::grantpt(controller_) == 0 && ::unlockpt(controller_) == 0) {
      if (const char* name = ::ptsname(controller_)) path_ = name;
    }
  }
  ~PseudoTerminal() { hangUp(); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  // Closes the controlling end: the device node goes away and every open
  // descriptor of the subsidiary end is hung up, as when a USB adapter is
  // pulled out.
  void hangUp() {
    if (controller_ >= 0) ::close(controller_);
    controller_ = -1;
  }

 private:
  int controller_ = -1;
  std::string path_;
};

}  // namespace kal::testing
