// Whether a sound file has lost its end: a header that promises more sound than
// the file holds. libsndfile reads what is there without saying so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kal {

struct SoundTruncation {
  std::uint64_t promisedBytes = 0;  // sound data the header promises
  std::uint64_t presentBytes = 0;   // sound data the file holds
};

// The sizes when `path` is a truncated sound file; nothing for a whole file, a
// stream written without knowing its length, or a file libsndfile cannot open.
std::optional<SoundTruncation> findTruncation(const std::string& path);

}  // namespace kal
