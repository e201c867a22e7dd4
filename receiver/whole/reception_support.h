// Test support for the whole-picture receiver: pictures through the modulator,
// the simulated channel and the resampler, as the receiver records them, and
// received in pieces of an odd size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channel/channel_simulator.h"
#include "platform/sound_file/resampler.h"
#include "quality/picture_compare.h"
#include "quality/test_pictures.h"
#include "receiver/whole/whole_receiver.h"
#include "transmitter/signal/modulator.h"

namespace kal::testing {

struct Sent {
  std::vector<std::vector<std::uint8_t>> pictures;  // in the order sent
  std::vector<std::int16_t> received;               // at 9600 samples/s
};

// One silent period, then the pictures (96 x 128 RGB, rows top-down), through
// the channel.
inline Sent sendPictures(const std::vector<std::vector<std::uint8_t>>& pictures,
                         const channel::ChannelSettings& settings) {
  Sent sent;
  std::vector<float> signal(kTxSamplesPerPicture, 0.0f);
  std::vector<std::int16_t> period(kTxSamplesPerPicture);
  for (const std::vector<std::uint8_t>& rgb : pictures) {
    sent.pictures.push_back(rgb);
    const std::vector<std::uint8_t> bitmap = quality::captureBitmapOf(rgb);
    modulate(std::span<const std::uint8_t, kCaptureBitmapBytes>(bitmap.data(), bitmap.size()),
             std::span<std::int16_t, kTxSamplesPerPicture>(period.data(), period.size()));
    signal.insert(signal.end(), period.begin(), period.end());
  }
  const std::vector<float> out = channel::simulateChannel(signal, kTxSampleRate, settings);
  std::vector<std::int16_t> pcm;
  channel::toPcm16(out, pcm);
  Resampler resampler(kTxSampleRate, kRxSampleRate);
  resampler.process(pcm, sent.received);
  resampler.finish(sent.received);
  return sent;
}

// A named test picture, or "grey": one grey all over (every carrier holds the
// same value, so every carrier jumps alike at the boundary).
inline std::vector<std::uint8_t> namedPicture(const std::string& name) {
  return name == "grey" ? std::vector<std::uint8_t>(quality::kPictureBytes, 128) : quality::drawTestPicture(name);
}

// The named pictures, in that order.
inline Sent send(const std::vector<std::string>& names, const channel::ChannelSettings& settings) {
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const std::string& name : names) pictures.push_back(namedPicture(name));
  return sendPictures(pictures, settings);
}

inline std::vector<WholePicture> receive(const std::vector<std::int16_t>& samples, WholeReceiver& receiver) {
  std::vector<WholePicture> pictures;
  // Pieces of an odd size, as a pipe delivers them.
  for (std::size_t at = 0; at < samples.size(); at += 3001) {
    receiver.push(std::span<const std::int16_t>(samples.data() + at, std::min<std::size_t>(3001, samples.size() - at)),
                  pictures);
  }
  receiver.finish(pictures);
  return pictures;
}

// The mean colour error of a colour bar over its rows carried by whole colour
// carriers (the first 32).
inline quality::ColourError barError(const std::vector<std::uint8_t>& sent, const RgbPicture& got,
                                     const quality::ColourBar& bar) {
  quality::Rect area = bar.area;
  area.height = 32;
  return quality::meanColourError(sent, got, area);
}

}  // namespace kal::testing
