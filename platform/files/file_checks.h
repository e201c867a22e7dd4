// The checks every program makes on the paths it is given: what kind of file
// a path names, whether two paths are the same file, and where a symbolic link
// finally leads.
#pragma once

#include <stdexcept>
#include <string>

namespace kal {

// A path that cannot be used; what() is a short reason such as "is a FIFO,
// not a regular file" (the caller adds the path).
class FileCheckError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "a folder", "a FIFO", "a device", "a socket" or "not a regular file" for
// a file mode that is not a regular file's.
std::string fileKind(unsigned mode);

// The path a symbolic link leads to, link after link (relative links are taken
// from the link's folder); `path` itself when it is no link. A link whose
// target does not exist yet gives that target. Throws FileCheckError for a
// loop of links.
std::string followLinks(const std::string& path);

// True when both paths name one existing file (the same device and inode),
// whatever names, links or hard links lead there.
bool sameFile(const std::string& a, const std::string& b);

// Throws FileCheckError when `path` exists and is not a regular file (a
// folder, FIFO, device or socket), so that reading it cannot block or give a
// stream where a file is needed. A missing path passes: opening it tells.
void requireRegularInput(const std::string& path);

// The permission bits a plain create gives a new file: 0666 less the umask.
// Files written under a private temporary name get these before they are put
// in place. Read without changing the umask, so other threads are not upset.
unsigned newFileMode();

}  // namespace kal
