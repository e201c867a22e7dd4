#include "platform/sound_file/sound_file_writer.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kal {

SoundFileWriter::SoundFileWriter(std::string path, int inputRate, int fileRate)
    : path_(std::move(path)) {
  if (inputRate <= 0 || fileRate <= 0) throw SoundFileError("sample rates must be positive");
  const auto slash = path_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (base.empty()) throw SoundFileError("is a folder, not a file name");
  std::string pattern = dir + "." + base + ".partial-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw SoundFileError(std::string("cannot create: ") + std::strerror(errno));
  tempPath_ = pattern;
  // mkstemp makes the file private; give it the permissions a plain create would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);

  SF_INFO info{};
  info.samplerate = fileRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!file_) {
    ::close(fd);
    ::unlink(tempPath_.c_str());
    throw SoundFileError(std::string("cannot write a WAV file: ") + sf_strerror(nullptr));
  }
  if (inputRate != fileRate) resampler_ = std::make_unique<Resampler>(inputRate, fileRate);
}

SoundFileWriter::~SoundFileWriter() { discard(); }

void SoundFileWriter::put(std::span<const std::int16_t> samples) {
  if (samples.empty()) return;
  const sf_count_t n = sf_write_short(file_, samples.data(), static_cast<sf_count_t>(samples.size()));
  if (n != static_cast<sf_count_t>(samples.size())) {
    throw SoundFileError(std::string("cannot write: ") + sf_strerror(file_));
  }
  fileSamples_ += n;
}

void SoundFileWriter::write(std::span<const std::int16_t> samples) {
  if (!file_ || committed_) throw SoundFileError("file already closed");
  if (!resampler_) {
    put(samples);
    return;
  }
  converted_.clear();
  resampler_->process(samples, converted_);
  put(converted_);
}

void SoundFileWriter::writeSilence(std::size_t count) {
  static constexpr std::int16_t kZeros[4096] = {};
  while (count > 0) {
    const std::size_t n = std::min<std::size_t>(count, std::size(kZeros));
    write(std::span<const std::int16_t>(kZeros, n));
    count -= n;
  }
}

void SoundFileWriter::commit() {
  if (!file_ || committed_) throw SoundFileError("file already closed");
  if (resampler_) {
    converted_.clear();
    resampler_->finish(converted_);
    put(converted_);
  }
  sf_write_sync(file_);
  const int closeError = sf_close(file_);
  file_ = nullptr;
  if (closeError != 0) {
    discard();
    throw SoundFileError(std::string("cannot write: ") + sf_error_number(closeError));
  }
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    discard();
    throw SoundFileError("is a folder, not a file name");
  }
  if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    discard();
    throw SoundFileError(std::string("cannot create: ") + std::strerror(err));
  }
  committed_ = true;
}

void SoundFileWriter::discard() noexcept {
  if (file_) {
    sf_close(file_);
    file_ = nullptr;
  }
  if (!committed_ && !tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace kal
