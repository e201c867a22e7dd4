/*
 * Turns a picture's quality and start time into the file name it is saved under, or nothing when
 * it is not kept.
 */
#include "receiver/station/gallery_policy.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kal {

std::optional<std::string> GalleryPolicy::decide(double quality, Clock::time_point when) const {
  if (paused_ || !(quality >= threshold_)) return std::nullopt;  // NaN is never kept
  return fileName(when);
}

std::string GalleryPolicy::fileName(Clock::time_point when) {
  using namespace std::chrono;
  const auto ms = time_point_cast<milliseconds>(when).time_since_epoch().count();
  // Floor division, so times before 1970 still give a millisecond 0..999.
  long long seconds = ms / 1000;
  long long milli = ms % 1000;
  if (milli < 0) {
    milli += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[48];
  // Example: 1797448985128 ms splits into 1797448985 s and 128 ms and prints as
  // 2026-12-16_19-23-05.128Z.png, while -1 ms floors to second -1 and millisecond 999.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d.%03lldZ.png", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milli);
  return text;
}

}  // namespace kal
