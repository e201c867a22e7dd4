/*
 * Wraps libsoxr as a RateConverter for mono 16-bit samples. The constructor sets up a
 * very-high-quality stream without dither. Both process and finish go through drain, which loops
 * soxr_process and appends to the caller's vector. After finish, process throws and a second
 * finish does nothing.
 */
#include "platform/sound_file/resampler.h"

#include <soxr.h>

#include <string>

namespace kal {

Resampler::Resampler(double inputRate, double outputRate) : inputRate_(inputRate), outputRate_(outputRate) {
  // The comparisons are negated so that NaN rates are refused too.
  if (!(inputRate > 0) || !(outputRate > 0)) {
    throw std::runtime_error("sample rates must be positive");
  }
  const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  soxr_io_spec_t ioNoDither = io;
  ioNoDither.flags |= SOXR_NO_DITHER;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  soxr_error_t error = nullptr;
  soxr_ = soxr_create(inputRate, outputRate, 1, &error, &ioNoDither, &quality, nullptr);
  if (error || !soxr_) {
    throw std::runtime_error(std::string("cannot resample: ") + soxr_strerror(error));
  }
}

Resampler::~Resampler() { soxr_delete(soxr_); }

void Resampler::process(std::span<const std::int16_t> input, std::vector<std::int16_t>& output) {
  if (finished_) throw std::logic_error("Resampler::process after finish");
  if (!input.empty()) drain(input.data(), input.size(), output);
}

void Resampler::finish(std::vector<std::int16_t>& output) {
  // A repeated finish appends nothing, because the filter was already flushed.
  if (finished_) return;
  finished_ = true;
  drain(nullptr, 0, output);
}

// Runs soxr until it has taken all of `input` (or, with no input, until the
// filter is empty), appending its output.
void Resampler::drain(const std::int16_t* input, std::size_t count, std::vector<std::int16_t>& output) {
  constexpr std::size_t kChunk = 4096;
  const double ratio = outputRate_ / inputRate_;
  for (;;) {
    // Room is the output the remaining input should give plus 4096 of slack; for example, 1000
    // inputs at 48000 -> 9600 give 200 + 4096.
    const std::size_t room = static_cast<std::size_t>(static_cast<double>(count) * ratio) + kChunk;
    const std::size_t start = output.size();
    output.resize(start + room);
    std::size_t used = 0;
    std::size_t produced = 0;
    const soxr_error_t error = soxr_process(soxr_, input, count, &used, output.data() + start, room, &produced);
    // The vector is cut back to what soxr actually wrote before any throw, so it never holds
    // unwritten samples.
    output.resize(start + produced);
    if (error) throw std::runtime_error(std::string("resampling failed: ") + soxr_strerror(error));
    if (input) {
      input += used;
      count -= used;
      if (count == 0) return;
    } else if (produced == 0) {
      return;
    }
  }
}

}  // namespace kal
