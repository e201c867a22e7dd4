// An output file that is replaced whole or not at all. The data goes to a
// temporary file beside the final one (".NAME.partial-XXXXXX") that is renamed
// over it once everything is written, flushed and closed; an object destroyed
// before commit() removes its temporary file.
//
// Rules every output follows:
// - a regular file, new or existing, is replaced atomically, and an existing
//   one keeps its permission bits, and its owner and group where the process
//   may set them;
// - a symbolic link is followed: its target is replaced, the link stays;
// - a folder, FIFO, device or socket is refused before anything is written;
// - every write, the flush and the close are checked.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kal {

// An output that cannot be written; what() is a short reason such as
// "cannot write: No space left on device" (the caller adds the path).
class OutputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AtomicOutput {
 public:
  // Checks `path` and creates the temporary file; throws OutputFileError.
  explicit AtomicOutput(std::string path);
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // The path as given, and the file that is replaced (links followed).
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }
  // The temporary file, for libraries that open files by name.
  const std::string& tempPath() const { return tempPath_; }
  // Open descriptor of the temporary file, until commit() or discard().
  int fd() const { return fd_; }

  // Writes all of `data`; throws OutputFileError.
  void write(const void* data, std::size_t size);
  // Flushes and closes the temporary file and renames it over the target.
  void commit();
  // Removes the temporary file; the destructor does it when not committed.
  void discard() noexcept;

 private:
  std::string path_;
  std::string target_;
  std::string tempPath_;
  int fd_ = -1;
  bool done_ = false;
};

// Throws OutputFileError when `path` may not be replaced by a regular file:
// it is a folder, FIFO, device or socket (links followed). A missing path passes.
void checkReplaceable(const std::string& path);

}  // namespace kal
