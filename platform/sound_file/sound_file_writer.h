// Writes mono signed 16-bit WAV files. The file appears at its name only when
// commit() succeeds: the samples go to a temporary file in the same folder
// that is renamed at the end and removed if the writer is destroyed before
// (see AtomicOutput for what may be replaced). A WAV header cannot describe
// more than 4 GB: a writer told to expect more writes RF64, the WAV format's
// 64-bit form, and a plain WAV file that would grow past 4 GB fails instead of
// writing a size that wraps.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/files/atomic_output.h"
#include "platform/sound_file/resampler.h"
#include "platform/sound_file/sound_file_reader.h"

struct sf_private_tag;

namespace kal {

class SoundFileWriter {
 public:
  // Samples handed to write() are at `inputRate`; the file is written at
  // `fileRate`, converted with libsoxr (very high quality) when the two differ.
  // `expectedSamples` (at the input rate) chooses RF64 when the file would
  // pass 4 GB; -1 when the length is not known. Throws SoundFileError (reason
  // only; the caller names the file).
  SoundFileWriter(std::string path, int inputRate, int fileRate, std::int64_t expectedSamples = -1);
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  void write(std::span<const std::int16_t> samples);
  // Appends `count` zero samples (at the input rate).
  void writeSilence(std::size_t count);
  // Flushes the converter, closes the file and renames it into place.
  void commit();

  const std::string& path() const { return path_; }
  // Samples written to the file so far.
  std::int64_t fileSamples() const { return fileSamples_; }

 private:
  void put(std::span<const std::int16_t> samples);
  void discard() noexcept;

  std::string path_;
  std::unique_ptr<AtomicOutput> out_;
  sf_private_tag* file_ = nullptr;
  std::unique_ptr<Resampler> resampler_;
  std::vector<std::int16_t> converted_;
  std::int64_t fileSamples_ = 0;
  std::int64_t maxFileSamples_ = 0;  // what the container can describe
  bool committed_ = false;
};

}  // namespace kal
