/*
 * Checks that BlockCutter reassembles uneven pieces into ordered blocks and drops a partial block
 * on clear. Also checks how appendMonoInt16 mixes channels and scales each device format to 16
 * bits.
 */
#include "platform/audio_in/block_cutter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "platform/audio_in/sample_convert.h"

namespace kal {
namespace {

TEST(BlockCutter, DeliversWholeBlocksInOrderAcrossUnevenPieces) {
  std::vector<std::vector<std::int16_t>> blocks;
  BlockCutter cutter(5, [&](std::span<const std::int16_t> b) { blocks.emplace_back(b.begin(), b.end()); });
  std::vector<std::int16_t> stream(23);
  std::iota(stream.begin(), stream.end(), 0);
  // Pieces of 3, 0, 9, 1 and 10 samples: blocks complete inside and across pieces.
  std::span<const std::int16_t> all(stream);
  // The pieces are 3, then 9 (which completes 0–4 and 5–9 and leaves 10–11), then 1, then 10
  // (which completes 10–14 and 15–19 and leaves 20–22 pending).
  for (std::size_t size : {3, 0, 9, 1, 10}) {
    cutter.push(all.first(size));
    all = all.subspan(size);
  }
  ASSERT_EQ(blocks.size(), 4u);
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(blocks[b][i], static_cast<int>(b * 5 + i));
  EXPECT_EQ(cutter.pending(), 3u);
  cutter.clear();
  // After the clear, all 23 samples give four more blocks and leave three pending.
  cutter.push(stream);
  EXPECT_EQ(blocks.size(), 8u);
  EXPECT_EQ(blocks[4][0], 0);  // the dropped partial block did not leak into the next
}

TEST(SampleConvert, MixesChannelsToMonoInEveryFormat) {
  std::vector<std::int16_t> out;
  const std::int16_t stereo[] = {1000, 3000, -32768, -32768, 7, 8};
  appendMonoInt16(std::as_bytes(std::span(stereo)), DeviceSampleFormat::Int16, 2, out);
  // Each stereo frame is averaged, so 1000 and 3000 give 2000.
  EXPECT_EQ(out, (std::vector<std::int16_t>{2000, -32768, 8}));  // 7.5 rounds to even

  out.clear();
  const float floats[] = {0.5f, 2.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()};
  appendMonoInt16(std::as_bytes(std::span(floats)), DeviceSampleFormat::Float, 1, out);
  // 0.5 times 32768 gives 16384. Out-of-range values clip, and NaN becomes 0.
  EXPECT_EQ(out, (std::vector<std::int16_t>{16384, 32767, -32768, 0}));

  out.clear();
  const std::int32_t wide[] = {65536 * 100, -65536 * 100};
  const std::uint8_t bytes8[] = {0, 128, 255};
  appendMonoInt16(std::as_bytes(std::span(wide)), DeviceSampleFormat::Int32, 1, out);
  appendMonoInt16(std::as_bytes(std::span(bytes8)), DeviceSampleFormat::UInt8, 1, out);
  // For Int32, 65536*100 keeps its top 16 bits, which gives 100. For UInt8, the value is centred
  // on 128 and shifted by 8: 0 gives -32768 and 255 gives 127*256 = 32512.
  EXPECT_EQ(out, (std::vector<std::int16_t>{100, -100, -32768, 0, 32512}));

  // A trailing partial frame is ignored.
  out.clear();
  // Six bytes are one stereo frame plus half of the next, so only one sample comes out.
  appendMonoInt16(std::as_bytes(std::span(stereo)).first(6), DeviceSampleFormat::Int16, 2, out);
  EXPECT_EQ(out.size(), 1u);
}

}  // namespace
}  // namespace kal
