/*
 * Runs eighteen noisy blocks through one ReceiverChain while the settings change between blocks,
 * and checks every display byte against a fresh Demodulator that measures the chain's own history
 * and renders without carried groups.
 */
#include "receiver/picture/receiver_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "receiver/picture/colour_decoder.h"

namespace kal {
namespace {

// Buffer after buffer the chain takes over what repeats from the buffer
// before; every picture must still be what measuring and decoding the history
// afresh gives, whatever the settings do between buffers.
TEST(ReceiverChain, EveryBufferGivesThePictureOfAFreshDecode) {
  ReceiverChain chain;
  std::vector<std::int16_t> block(kCaptureSamples);
  std::uint32_t seed = 7;
  // Each changed step sits between default steps, so the carry check meets both a change and a
  // return; steps 13 and 14 are equal, so step 14 may carry with non-default settings.
  auto settingsFor = [](int step) {
    ReceiverSettings s;
    switch (step) {
      case 3: s.colourBalance = 0; break;
      case 5: s.contrast = 100; break;
      case 7: s.noiseFilter = true; break;
      case 9: s.horizontalFilter = true; break;
      case 11: s.coarseTune = 0.5f; break;
      case 13: s.subLineOffset2 = s.subLineOffset3 = 0; break;
      case 14: s.subLineOffset2 = s.subLineOffset3 = 0; break;
      case 16:
        s.saturation = 0;
        s.brightness = 40;
        break;
      default: break;
    }
    return s;
  };
  for (int step = 0; step < 18; ++step) {
    for (int n = 0; n < kCaptureSamples; ++n) {
      seed = seed * 1103515245u + 12345u;
      double v = static_cast<int>(seed >> 22) % 300;
      for (int k : {12, 50, 63, 80}) v += 2000 * std::sin(n * (37.5 * k + step) * 2 * 3.14159265 / 9600);
      block[n] = static_cast<std::int16_t>(std::lround(v));
    }
    const ReceiverSettings s = settingsFor(step);
    chain.applySettings(s);
    // Copied before processing, so the fresh render starts from the same bytes the chain drew
    // over.
    DisplayBuffer expected = chain.display();
    chain.processBlock(std::span<const std::int16_t, kCaptureSamples>(block.data(), block.size()));

    auto fresh = std::make_unique<Demodulator>();
    // The chain's channel shift is never set in this test, so it stays 0.
    fresh->measure(chain.schedule().history(), s);
    fresh->discriminate(s.colourBalance, {});
    renderPicture(fresh->planes(), s, expected);
    const auto got = chain.display().bytes();
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], expected.bytes()[i])
          << "step " << step << " row " << i / kDisplayRowBytes << " byte " << i % kDisplayRowBytes;
    }
  }
}

}  // namespace
}  // namespace kal
