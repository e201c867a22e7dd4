// Any bytes as the raw samples of `kalvox decode - --raw-rate RATE`: the first
// byte picks the rate and the size of the pieces, the rest is read through the
// raw input and fed to the automatic receiver (shift estimate, picture sync,
// whole-picture decoder), which must number its pictures in order and report
// only finite figures.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/picture_signal.h"
#include "fuzz/fuzz_input_file.h"
#include "receiver/whole/whole_receiver.h"
#include "tools/raw_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static kal::fuzz::InputFile file;
  const int rates[] = {kal::kRxSampleRate, 8000, 48000, 11025};
  const int rate = rates[data[0] & 3];
  const std::size_t piece = 1 + (static_cast<std::size_t>(data[0] >> 2) * 397);
  const std::string& path = file.write(data + 1, size - 1);
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) std::abort();
  kal::RawInput input(fd, rate, kal::kRxSampleRate);
  kal::WholeReceiver receiver;
  std::vector<kal::WholePicture> pictures;
  std::vector<std::int16_t> block(piece);
  for (;;) {
    const std::size_t n = input.read(block.data(), block.size());
    if (n == 0) break;
    receiver.push(std::span<const std::int16_t>(block.data(), n), pictures);
  }
  receiver.finish(pictures);
  ::close(fd);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const kal::WholePicture& p = pictures[i];
    if (p.number != static_cast<long long>(i) + 1) std::abort();
    if (!std::isfinite(p.shiftHz) || !std::isfinite(p.ppm) || !std::isfinite(p.quality)) std::abort();
    if (i > 0 && p.startSeconds <= pictures[i - 1].startSeconds) std::abort();
  }
  if (!std::isfinite(receiver.shiftHz())) std::abort();
  return 0;
}
