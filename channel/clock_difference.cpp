/*
 * Wraps a one-channel float libsoxr resampler whose input rate is the receiving rate times 1 + ppm
 * 1e-6, so about 1 / factor output samples come out per input sample. process pushes the input
 * through drain, and finish flushes the resampler once. After finish, process throws.
 */
#include "channel/clock_difference.h"

#include <soxr.h>

#include <stdexcept>
#include <string>

namespace kal::channel {

ClockDifference::ClockDifference(double sampleRate, double ppm) {
  const double factor = 1.0 + ppm * 1e-6;
  // A factor of 0 or less means ppm of -1e6 or less; the negated tests also refuse NaN.
  if (!(sampleRate > 0) || !(factor > 0)) {
    throw std::invalid_argument("the clock difference must be above -1000000 ppm");
  }
  ratio_ = 1.0 / factor;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  soxr_error_t error = nullptr;
  // The sending card makes factor times as many samples per second as the
  // receiving one takes.
  soxr_ = soxr_create(sampleRate * factor, sampleRate, 1, &error, &io, &quality, nullptr);
  if (error || !soxr_) {
    throw std::runtime_error(std::string("cannot resample: ") + soxr_strerror(error));
  }
}

ClockDifference::~ClockDifference() { soxr_delete(soxr_); }

void ClockDifference::process(std::span<const float> in, std::vector<float>& out) {
  if (finished_) throw std::logic_error("ClockDifference::process after finish");
  if (!in.empty()) drain(in.data(), in.size(), out);
}

void ClockDifference::finish(std::vector<float>& out) {
  if (finished_) return;
  finished_ = true;
  drain(nullptr, 0, out);
}

void ClockDifference::drain(const float* in, std::size_t count, std::vector<float>& out) {
  constexpr std::size_t kChunk = 4096;
  for (;;) {
    // Room for the expected output plus a margin: 4800 inputs at +1000 ppm give about 4795 + 4096
    // samples.
    const std::size_t room = static_cast<std::size_t>(static_cast<double>(count) * ratio_) + kChunk;
    const std::size_t start = out.size();
    out.resize(start + room);
    std::size_t used = 0, produced = 0;
    const soxr_error_t error = soxr_process(soxr_, in, count, &used, out.data() + start, room, &produced);
    // Shrinks the vector back to what soxr actually wrote before any error is checked.
    out.resize(start + produced);
    if (error) throw std::runtime_error(std::string("resampling failed: ") + soxr_strerror(error));
    if (in) {
      in += used;
      count -= used;
      if (count == 0) return;
    } else if (produced == 0) {
      return;
    }
  }
}

}  // namespace kal::channel
