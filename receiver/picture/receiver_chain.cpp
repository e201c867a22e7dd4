#include "receiver/picture/receiver_chain.h"

#include "receiver/picture/colour_decoder.h"

namespace kal {

bool ReceiverChain::processBlock(std::span<const std::int16_t, kCaptureSamples> block) {
  schedule_.push(block);
  demodulator_.measure(schedule_.history(), settings_);
  demodulator_.discriminate(settings_, recorder_.recordTarget());
  renderPicture(demodulator_.planes(), settings_, display_);
  return recorder_.countFrame();
}

}  // namespace kal
