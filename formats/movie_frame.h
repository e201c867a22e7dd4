// Layout of a movie frame: the record bytes of one capture buffer, 48 lines of
// 49 carrier slots measured at 3 sub-lines. A movie file is frames back to back.
#pragma once

#include <cstddef>

namespace kal {

inline constexpr int kFrameLines = 48;
inline constexpr int kFrameSlots = 49;  // carrier slots 10..58
inline constexpr int kSubLines = 3;
inline constexpr int kFirstSlot = 10;
inline constexpr int kLastSlot = 58;
inline constexpr int kLumaFirstSlot = 10;  // carriers 58..93
inline constexpr int kLumaLastSlot = 45;
inline constexpr int kRedFirstSlot = 46;  // carriers 10..18
inline constexpr int kRedLastSlot = 54;
inline constexpr int kBlueFirstSlot = 55;  // carriers 19..22
inline constexpr int kBlueLastSlot = 58;
inline constexpr int kLineBytes = kFrameSlots * kSubLines;    // 147
inline constexpr int kFrameBytes = kFrameLines * kLineBytes;  // 7056
inline constexpr int kFramesPerBlock = 50;
inline constexpr int kBlockBytes = kFramesPerBlock * kFrameBytes;  // 352800
inline constexpr unsigned char kMoviePadByte = 32;                 // appended to a partial last frame

// Byte offset inside a frame of line l (1..48), slot s (10..58), sub-line u (1..3).
constexpr int frameOffset(int line, int slot, int subLine) {
  return ((line - 1) * kFrameSlots + (slot - kFirstSlot)) * kSubLines + (subLine - 1);
}

inline constexpr const char* kMovieSuffix = "49";
inline constexpr const char* kMovieFilterName = "49*48 pixel movie files";

}  // namespace kal
