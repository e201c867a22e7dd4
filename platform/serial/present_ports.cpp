/*
 * Lists serial device paths under a dev folder for a port chooser: by-id entries in path order,
 * then ttyUSB and ttyACM nodes by number, then the ttyS nodes a check accepts. numbered() does the
 * name filtering and numeric sort. onBoardPortAnswers is the default check, asking the driver for
 * a UART type.
 */
#include "platform/serial/present_ports.h"

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

namespace kal {

namespace fs = std::filesystem;

namespace {

// Names of `folder` that start with `prefix` and end in a number, by number.
std::vector<std::string> numbered(const fs::path& folder, const std::string& prefix) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  // With the error_code overload, a missing folder gives an empty listing instead of throwing.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    // Six digits at most keeps stol in range, and a bare prefix or a name like ttyUSBx is skipped.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 6)
      continue;
    found.emplace_back(std::stol(digits), entry.path().string());
  }
  // The pairs sort by number first, so ttyUSB2 comes before ttyUSB10.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& [number, path] : found) paths.push_back(std::move(path));
  return paths;
}

}  // namespace

bool onBoardPortAnswers(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EBUSY;  // there, but not ours to open now
  serial_struct info{};
  // PORT_UNKNOWN marks a node the kernel made with no UART behind it.
  const bool uart = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
  ::close(fd);
  return uart;
}

std::vector<std::string> presentSerialPorts(const std::string& devRoot,
                                            const std::function<bool(const std::string&)>& answers) {
  const fs::path root(devRoot);
  std::vector<std::string> ports;
  std::error_code ec;
  std::vector<std::string> byId;
  for (const auto& entry : fs::directory_iterator(root / "serial" / "by-id", ec)) byId.push_back(entry.path().string());
  // by-id entries sort by full path text, not by number.
  std::sort(byId.begin(), byId.end());
  ports.insert(ports.end(), byId.begin(), byId.end());
  for (const char* prefix : {"ttyUSB", "ttyACM"}) {
    const auto found = numbered(root, prefix);
    ports.insert(ports.end(), found.begin(), found.end());
  }
  // An empty function falls back to the hardware probe.
  const auto& check = answers ? answers : onBoardPortAnswers;
  for (const std::string& path : numbered(root, "ttyS"))
    if (check(path)) ports.push_back(path);
  return ports;
}

}  // namespace kal
