#include "platform/sound_file/sound_truncation.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kal {

// libsndfile notes the sizes of a short data chunk in its log as
// "data : <promised> (should be <present>)". A promised size of 0 or 0xFFFFFFFF
// is a stream written without knowing its length, not a truncation.
std::optional<SoundTruncation> findTruncation(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return std::nullopt;
  char log[4096] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  sf_close(file);
  const char* data = std::strstr(log, "\ndata : ");
  if (!data) return std::nullopt;
  unsigned long long promised = 0, present = 0;
  if (std::sscanf(data, "\ndata : %llu (should be %llu)", &promised, &present) == 2 && promised != 0 &&
      promised != 0xFFFFFFFFull && present < promised) {
    return SoundTruncation{promised, present};
  }
  return std::nullopt;
}

std::optional<WavLengthMismatch> findWavLengthMismatch(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  unsigned char head[12] = {};
  const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
  std::fclose(f);
  if (!read || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return std::nullopt;
  const std::uint64_t riffSize = head[4] | head[5] << 8 | head[6] << 16 | std::uint64_t{head[7]} << 24;
  if (riffSize == 0 || riffSize == 0xFFFFFFFFull) return std::nullopt;  // a stream, length unknown
  std::error_code ec;
  const std::uint64_t length = std::filesystem::file_size(path, ec);
  constexpr std::uint64_t kSlack = 1 << 16;
  if (ec || length <= riffSize + 8 + kSlack) return std::nullopt;
  return WavLengthMismatch{riffSize + 8, length};
}

}  // namespace kal
