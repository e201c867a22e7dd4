// Any bytes as the sound file given to `kalvox decode`: opened through the
// sound file reader at the receiver's rate and read to the end, the first
// capture buffer a block at a time and the rest at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/picture_signal.h"
#include "fuzz/fuzz_input_file.h"
#include "platform/sound_file/sound_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kal::fuzz::InputFile file;
  const std::string& path = file.write(data, size);
  try {
    kal::SoundFileReader reader(path, kal::kRxSampleRate);
    if (reader.fileRate() <= 0 || reader.channels() <= 0 || reader.fileFrames() <= 0) {
      std::abort();  // the reader promised to refuse such files
    }
    (void)reader.expectedSamples();
    std::vector<std::int16_t> block(kal::kCaptureSamples);
    const std::size_t first = reader.read(block.data(), block.size());
    if (first > block.size()) std::abort();
    const std::vector<std::int16_t> rest = reader.readAll();
    if (reader.read(block.data(), block.size()) != 0) std::abort();  // ended stays ended
  } catch (const kal::SoundFileError&) {
    // Refused with a reason: the expected outcome for most inputs.
  }
  return 0;
}
