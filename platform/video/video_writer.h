// Writes RGB pictures of one size as a video file with the FFmpeg libraries:
// MP4 (H.264), WebM (VP9), animated PNG or GIF, chosen by the file's
// extension. The file is written beside the target under a temporary name and
// put in place by finish(); a writer that is not finished leaves nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kal {

enum class VideoKind { Mp4, WebM, AnimatedPng, Gif };

// The kind an output path asks for by its extension (.mp4, .webm, .apng or
// .png, .gif; any case); nothing for another one.
std::optional<VideoKind> videoKindOf(const std::string& path);

class VideoWriter {
 public:
  VideoWriter();
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Starts a file of pictures `width` x `height`, each shown `frameMs`
  // milliseconds. False with the reason when the path names no known kind,
  // is not a regular file, or the encoder or the file cannot be opened.
  bool open(const std::string& path, int width, int height, int frameMs, std::string* error);

  // Adds a picture: red, green, blue triples, rows top-down, no padding.
  bool write(std::span<const std::uint8_t> rgb, std::string* error);

  // Drains the encoder, completes the file and renames it into place.
  bool finish(std::string* error);

  // Drops the file written so far.
  void abandon();

 private:
  struct State;
  std::unique_ptr<State> d_;
};

}  // namespace kal
