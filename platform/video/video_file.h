// A video file (or a single still picture) read with the FFmpeg libraries,
// shown one frame at a time by frame number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/rgb_picture.h"

namespace kal {

class VideoFile {
 public:
  VideoFile();
  ~VideoFile();
  VideoFile(const VideoFile&) = delete;
  VideoFile& operator=(const VideoFile&) = delete;

  // Opens `path` and counts its frames. On failure the file stays closed,
  // frameCount() is 0 and `error` says why.
  bool open(const std::string& path, std::string* error = nullptr);
  void close();
  bool isOpen() const;

  // Number of frames in the file's video stream (1 for a still picture).
  int frameCount() const;
  // The pictures' size as stored (0 x 0 when closed).
  int width() const;
  int height() const;

  // Decodes frame `index` (0-based, in presentation order; indexes past the end
  // give the last frame) and scales it to width x height. Seeks to the key
  // frame before the wanted one and decodes forward, so every frame is exact.
  bool frame(int index, int width, int height, RgbPicture& out);

 private:
  struct State;
  std::unique_ptr<State> d_;
};

}  // namespace kal
