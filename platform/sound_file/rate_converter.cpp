/*
 * Chooses the streaming rate converter for a pair of rates and returns it as an owned
 * RateConverter.
 */
#include "platform/sound_file/rate_converter.h"

#include "platform/sound_file/decimator_by_five.h"
#include "platform/sound_file/resampler.h"

namespace kal {

std::unique_ptr<RateConverter> makeRateConverter(double inputRate, double outputRate) {
  // An exact comparison, so 48001 -> 9600 still falls back to libsoxr.
  if (inputRate == kTxSampleRate && outputRate == kRxSampleRate) {
    return std::make_unique<DecimatorByFive>();
  }
  return std::make_unique<Resampler>(inputRate, outputRate);
}

}  // namespace kal
