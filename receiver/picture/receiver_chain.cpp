#include "receiver/picture/receiver_chain.h"

#include "receiver/picture/colour_decoder.h"

namespace kal {

bool ReceiverChain::processBlock(std::span<const std::int16_t, kCaptureSamples> block) {
  schedule_.push(block);
  demodulator_.measure(schedule_.history(), settings_, channelShift_);
  demodulator_.discriminate(settings_.colourBalance, recorder_.recordTarget());
  // Lines 1..46 repeat lines 49..94 of the buffer before when the demodulator
  // took the older half over and the balance is the same; their pixels are
  // then moved over rather than computed again.
  const bool carry = demodulator_.tookOverOlderHalf() && lastRaw_ &&
                     settings_.colourBalance == lastSettings_.colourBalance &&
                     settings_.contrast == lastSettings_.contrast && settings_.brightness == lastSettings_.brightness &&
                     settings_.saturation == lastSettings_.saturation;
  renderPicture(demodulator_, settings_, display_, carry);
  lastRaw_ = !settings_.noiseFilter && !settings_.horizontalFilter;
  lastSettings_ = settings_;
  return recorder_.countFrame();
}

}  // namespace kal
