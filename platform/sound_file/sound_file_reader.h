// Reads any sound file libsndfile can open as mono signed 16-bit samples at a
// chosen rate, a chunk at a time so that memory stays bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sound_file/rate_converter.h"

struct sf_private_tag;

namespace kal {

// A sound file that cannot be read; what() is a short reason such as
// "not a sound file" or "holds no samples" (the caller adds the file name).
class SoundFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SoundFileReader {
 public:
  // Opens `path` to deliver samples at `outputRate`. Of several channels the
  // first is taken. A mono 16-bit PCM file already at `outputRate` is delivered
  // sample for sample unchanged; any other rate is converted (see
  // makeRateConverter). Throws SoundFileError.
  SoundFileReader(const std::string& path, int outputRate);
  ~SoundFileReader();
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  int fileRate() const { return fileRate_; }
  int channels() const { return channels_; }
  std::int64_t fileFrames() const { return fileFrames_; }
  int outputRate() const { return outputRate_; }
  // Number of samples the whole file gives at outputRate (about, when resampled).
  std::int64_t expectedSamples() const;

  // Delivers up to `count` samples into `out`; returns how many, 0 at the end.
  std::size_t read(std::int16_t* out, std::size_t count);
  // Reads everything that is left.
  std::vector<std::int16_t> readAll();

 private:
  bool refill();

  sf_private_tag* file_ = nullptr;
  int fileRate_ = 0;
  int channels_ = 0;
  std::int64_t fileFrames_ = 0;
  int outputRate_ = 0;
  std::int64_t chunkFrames_ = 0;  // frames read from the file at a time
  bool shortPath_ = false;        // 16-bit PCM: read as short, no conversion
  bool fileEnded_ = false;
  std::unique_ptr<RateConverter> resampler_;
  std::vector<short> shortChunk_;
  std::vector<float> floatChunk_;
  std::vector<std::int16_t> mono_;
  std::vector<std::int16_t> pending_;
  std::size_t pendingPos_ = 0;
};

}  // namespace kal
