#include "platform/sound_file/sound_file_reader.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <span>

#include "platform/files/file_checks.h"

namespace kal {

namespace {

constexpr sf_count_t kChunkFrames = 8192;
constexpr sf_count_t kChunkSamples = sf_count_t{1} << 18;  // bound for files of many channels
// Rates below this hold no sound (the picture signal needs several thousand);
// a header that says so is damaged, and converting from it would multiply the
// samples thousands of times.
constexpr int kMinFileRate = 1000;
// The length a header claims is only a hint for reserving memory.
constexpr std::int64_t kMaxReservedSamples = std::int64_t{1} << 22;

// Explains why `path` cannot even be opened for reading, or returns "".
std::string openProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder, not a sound file";
  // Opening a FIFO without a writer would wait for one; a stream cannot be
  // read as a file anyway (the header's length and seeking need a file).
  if (!S_ISREG(st.st_mode)) return "is " + fileKind(st.st_mode) + ", not a regular file: not seekable";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  if (st.st_size == 0) return "empty file, not a sound file";
  return {};
}

std::int16_t floatToSample(float v) {
  if (std::isnan(v)) return 0;  // a damaged float file
  const double scaled = std::nearbyint(static_cast<double>(v) * 32768.0);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

}  // namespace

SoundFileReader::SoundFileReader(const std::string& path, int outputRate) : outputRate_(outputRate) {
  if (outputRate <= 0) throw SoundFileError("output rate must be positive");
  if (const std::string problem = openProblem(path); !problem.empty()) {
    throw SoundFileError(problem);
  }
  SF_INFO info{};
  file_ = sf_open(path.c_str(), SFM_READ, &info);
  if (!file_) {
    const std::string reason = sf_strerror(nullptr);
    // libsndfile's word for a header with a sample rate or channel count of 0.
    if (reason.find("SF_INFO") != std::string::npos) {
      throw SoundFileError("the header's sample rate or channel count is not usable");
    }
    throw SoundFileError("not a sound file that can be read (" + reason + ")");
  }
  fileRate_ = info.samplerate;
  channels_ = info.channels;
  fileFrames_ = info.frames;
  if (channels_ <= 0 || fileRate_ <= 0) {
    sf_close(file_);
    file_ = nullptr;
    throw SoundFileError("not a sound file that can be read (no channels or rate)");
  }
  if (fileFrames_ <= 0) {
    sf_close(file_);
    file_ = nullptr;
    throw SoundFileError("holds no samples");
  }
  if (fileRate_ < kMinFileRate) {
    sf_close(file_);
    file_ = nullptr;
    throw SoundFileError(std::to_string(fileRate_) + " samples/s is too low for sound (at least " +
                         std::to_string(kMinFileRate) + ")");
  }
  shortPath_ = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  chunkFrames_ = std::max<sf_count_t>(1, std::min(kChunkFrames, kChunkSamples / channels_));
  if (fileRate_ != outputRate_) {
    try {
      resampler_ = makeRateConverter(fileRate_, outputRate_);
    } catch (const std::exception&) {
      sf_close(file_);
      file_ = nullptr;
      throw SoundFileError("cannot convert from " + std::to_string(fileRate_) + " samples/s");
    }
  }
}

SoundFileReader::~SoundFileReader() {
  if (file_) sf_close(file_);
}

std::int64_t SoundFileReader::expectedSamples() const {
  if (fileRate_ == outputRate_) return fileFrames_;
  return static_cast<std::int64_t>(std::llround(static_cast<double>(fileFrames_) * outputRate_ / fileRate_));
}

// Reads the next chunk of the file into pending_; false once nothing is left.
bool SoundFileReader::refill() {
  pending_.clear();
  pendingPos_ = 0;
  while (pending_.empty()) {
    if (fileEnded_) return false;
    mono_.clear();
    sf_count_t frames = 0;
    std::span<const std::int16_t> input;
    if (shortPath_ && channels_ == 1 && resampler_) {
      // Straight into a buffer that keeps its size, so nothing is filled
      // first: for a long recording this loop is a fair share of the whole
      // decoding.
      shortChunk_.resize(static_cast<std::size_t>(chunkFrames_));
      frames = std::max<sf_count_t>(0, sf_readf_short(file_, shortChunk_.data(), chunkFrames_));
      input = std::span<const std::int16_t>(shortChunk_.data(), static_cast<std::size_t>(frames));
    } else if (shortPath_ && channels_ == 1) {
      // Straight into place: for a long recording this loop is a fair share
      // of the whole decoding.
      mono_.resize(static_cast<std::size_t>(chunkFrames_));
      frames = std::max<sf_count_t>(0, sf_readf_short(file_, mono_.data(), chunkFrames_));
      mono_.resize(static_cast<std::size_t>(frames));
    } else if (shortPath_) {
      shortChunk_.resize(static_cast<std::size_t>(chunkFrames_ * channels_));
      frames = sf_readf_short(file_, shortChunk_.data(), chunkFrames_);
      for (sf_count_t f = 0; f < frames; ++f) mono_.push_back(shortChunk_[f * channels_]);
    } else {
      floatChunk_.resize(static_cast<std::size_t>(chunkFrames_ * channels_));
      frames = sf_readf_float(file_, floatChunk_.data(), chunkFrames_);
      for (sf_count_t f = 0; f < frames; ++f) {
        mono_.push_back(floatToSample(floatChunk_[f * channels_]));
      }
    }
    if (input.empty()) input = mono_;
    if (frames <= 0) fileEnded_ = true;
    if (!resampler_) {
      pending_.swap(mono_);
    } else if (fileEnded_) {
      resampler_->finish(pending_);
    } else {
      resampler_->process(input, pending_);
    }
    if (fileEnded_ && pending_.empty()) return false;
  }
  return true;
}

std::size_t SoundFileReader::read(std::int16_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    if (pendingPos_ == pending_.size() && !refill()) break;
    const std::size_t n = std::min(count - done, pending_.size() - pendingPos_);
    std::copy_n(pending_.data() + pendingPos_, n, out + done);
    pendingPos_ += n;
    done += n;
  }
  return done;
}

std::vector<std::int16_t> SoundFileReader::readAll() {
  std::vector<std::int16_t> all;
  const std::int64_t expected = std::min(expectedSamples(), kMaxReservedSamples);
  if (expected > 0) all.reserve(static_cast<std::size_t>(expected));
  std::int16_t buffer[kChunkFrames];
  while (const std::size_t n = read(buffer, kChunkFrames)) all.insert(all.end(), buffer, buffer + n);
  return all;
}

}  // namespace kal
