#include "platform/sound_file/sound_truncation.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>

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
  if (std::sscanf(data, "\ndata : %llu (should be %llu)", &promised, &present) == 2 &&
      promised != 0 && promised != 0xFFFFFFFFull && present < promised) {
    return SoundTruncation{promised, present};
  }
  return std::nullopt;
}

}  // namespace kal
