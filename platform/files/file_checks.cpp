/*
 * Path checks built on stat and lstat: fileKind names a non-regular mode for error messages,
 * followLinks walks a link chain by hand with lstat and readlink, sameFile compares device and
 * inode, requireRegularInput refuses existing non-regular files, and newFileMode works out the
 * mode a plain create gives.
 */
#include "platform/files/file_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <string>

namespace kal {

std::string fileKind(unsigned mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string followLinks(const std::string& path) {
  std::string current = path;
  // The same bound the kernel puts on a chain of links.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    // Stops at the first path that is no link or does not exist, so a dangling link gives its
    // target.
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) return current;
    target.resize(static_cast<std::size_t>(n));
    // A relative target is joined to the link's folder: "/d/link.txt" pointing to "real.txt" gives
    // "/d/real.txt".
    if (!target.empty() && target.front() != '/') {
      const auto slash = current.rfind('/');
      if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
    }
    current = target;
  }
  throw FileCheckError("too many levels of symbolic links");
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void requireRegularInput(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode)) {
    throw FileCheckError("is " + fileKind(st.st_mode) + ", not a regular file");
  }
}

unsigned newFileMode() {
  // Linux says the umask in /proc/self/status; elsewhere it can only be read
  // by setting it.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // "Umask:\t0022" reads as octal 022, giving 0666 & ~022 = 0644.
    if (line.rfind("Umask:", 0) == 0) return 0666u & ~static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
  }
  // There is no call that only reads the umask, so it is set and at once put back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace kal
