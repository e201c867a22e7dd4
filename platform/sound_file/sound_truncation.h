// Whether a sound file's header and its length disagree: a header that
// promises more sound than the file holds (the file lost its end), or a WAV
// file longer than its header says (a writer's 32-bit sizes wrapped past
// 4 GB). libsndfile reads by the header without saying so.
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

struct WavLengthMismatch {
  std::uint64_t headerBytes = 0;  // the file's length as its RIFF header gives it
  std::uint64_t fileBytes = 0;    // the file's real length
};

// The lengths when `path` is a WAV file more than 64 KB longer than its RIFF
// header says (a pad byte or a small chunk a writer forgot to count is no
// mismatch); nothing otherwise, also for RF64 and streams of unknown length.
std::optional<WavLengthMismatch> findWavLengthMismatch(const std::string& path);

}  // namespace kal
