// Automatic reception as a real-time factor: seconds of signal received per
// second of work, for the shift estimate, the picture sync and the whole-picture
// decoder together, from the first sample (acquisition included).
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "channel/channel_simulator.h"
#include "platform/sound_file/resampler.h"
#include "quality/test_pictures.h"
#include "receiver/whole/whole_receiver.h"
#include "transmitter/signal/modulator.h"

namespace {

constexpr int kPictures = 20;

std::vector<std::int16_t> received() {
  using namespace kal;
  std::vector<float> signal;
  std::vector<std::int16_t> period(kTxSamplesPerPicture);
  std::vector<std::uint8_t> bitmap(kCaptureBitmapBytes);
  for (int i = 0; i < kPictures; ++i) {
    const auto& names = quality::testPictureNames();
    const std::vector<std::uint8_t> rgb = quality::drawTestPicture(names[i % names.size()]);
    for (int y = 0; y < kSourceHeight; ++y) {
      for (int x = 0; x < kSourceWidth; ++x) {
        for (int c = 0; c < 3; ++c) {
          bitmap[(kSourceHeight - 1 - y) * kCaptureRowBytes + x * 3 + c] = rgb[(y * kSourceWidth + x) * 3 + 2 - c];
        }
      }
    }
    modulate(std::span<const std::uint8_t, kCaptureBitmapBytes>(bitmap.data(), bitmap.size()),
             std::span<std::int16_t, kTxSamplesPerPicture>(period.data(), period.size()));
    signal.insert(signal.end(), period.begin(), period.end());
  }
  channel::ChannelSettings settings;
  settings.snrDb = 15.0;
  settings.shiftHz = 40.0;
  settings.clockPpm = 300.0;
  std::vector<std::int16_t> pcm, out;
  channel::toPcm16(channel::simulateChannel(signal, kTxSampleRate, settings), pcm);
  Resampler resampler(kTxSampleRate, kRxSampleRate);
  resampler.process(pcm, out);
  resampler.finish(out);
  return out;
}

void AutomaticReception(benchmark::State& state) {
  const std::vector<std::int16_t> samples = received();
  std::size_t pictures = 0;
  for (auto _ : state) {
    // A station builds its receiver once and runs it for hours: the tables
    // and plans made on construction are not part of the running cost.
    state.PauseTiming();
    std::optional<kal::WholeReceiver> made;
    made.emplace();
    kal::WholeReceiver& receiver = *made;
    state.ResumeTiming();
    std::vector<kal::WholePicture> done;
    for (std::size_t at = 0; at < samples.size(); at += kal::kCaptureSamples) {
      receiver.push(std::span<const std::int16_t>(samples.data() + at,
                                                  std::min<std::size_t>(kal::kCaptureSamples, samples.size() - at)),
                    done);
    }
    receiver.finish(done);
    pictures = done.size();
    benchmark::DoNotOptimize(done.data());
    state.PauseTiming();
    made.reset();
    state.ResumeTiming();
  }
  const double seconds = static_cast<double>(samples.size()) / kal::kRxSampleRate;
  state.counters["realtime_factor"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pictures"] = static_cast<double>(pictures);
}
BENCHMARK(AutomaticReception)->Unit(benchmark::kMillisecond);

}  // namespace
