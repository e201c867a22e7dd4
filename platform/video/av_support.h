// Small helpers shared by the FFmpeg-based picture sources: error texts,
// owning pointers for the libav objects, and scaling a frame to RGB.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/video/rgb_picture.h"

namespace kal::av {

std::string errorText(int code);

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

// Opens the decoder for `stream`; null with `error` set when there is none.
CodecPtr openDecoder(const AVStream* stream, std::string* error);

// Converts decoded frames of any size and pixel format to RGB pictures of a
// fixed size, stretched to fill it (the picture area shows the whole frame).
class FrameScaler {
 public:
  FrameScaler() = default;
  ~FrameScaler();
  FrameScaler(const FrameScaler&) = delete;
  FrameScaler& operator=(const FrameScaler&) = delete;

  bool scale(const AVFrame& frame, int width, int height, RgbPicture& out);

 private:
  SwsContext* sws_ = nullptr;
  FramePtr dst_;
};

}  // namespace kal::av
