/*
 * Turns libav error codes into text, opens a decoder set up from a stream's parameters, and scales
 * decoded frames into packed RGB24 pictures. FrameScaler keeps its swscale context and destination
 * frame across calls. It makes a new destination frame only when the requested size changes, then
 * copies the rows out without libav's row padding.
 */
#include "platform/video/av_support.h"

#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace kal::av {

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

CodecPtr openDecoder(const AVStream* stream, std::string* error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    if (error) *error = "no decoder for this video format";
    return nullptr;
  }
  CodecPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx) {
    if (error) *error = "out of memory";
    return nullptr;
  }
  int rc = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
  if (rc >= 0) {
    // Decoded frames carry timestamps in the stream's time base, and the decoder is told it before
    // avcodec_open2.
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = 0;  // as many as the machine has
    rc = avcodec_open2(ctx.get(), codec, nullptr);
  }
  // One exit covers a failed parameter copy and a failed open; CodecPtr frees the context on
  // return.
  if (rc < 0) {
    if (error) *error = "cannot open the decoder: " + errorText(rc);
    return nullptr;
  }
  return ctx;
}

FrameScaler::~FrameScaler() { sws_freeContext(sws_); }

bool FrameScaler::scale(const AVFrame& frame, int width, int height, RgbPicture& out) {
  if (frame.width <= 0 || frame.height <= 0 || width <= 0 || height <= 0) return false;
  // sws_getCachedContext hands back the same context while the source size, source format and
  // target stay the same; otherwise it replaces it.
  sws_ = sws_getCachedContext(sws_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width, height,
                              AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!sws_) return false;
  // The destination is always RGB24, so its size is the only thing that makes a new frame
  // necessary.
  if (!dst_ || dst_->width != width || dst_->height != height) {
    dst_.reset(av_frame_alloc());
    if (!dst_) return false;
    dst_->format = AV_PIX_FMT_RGB24;
    dst_->width = width;
    dst_->height = height;
    if (av_frame_get_buffer(dst_.get(), 0) < 0) {
      dst_.reset();
      return false;
    }
  }
  // Anything but the full output height means the conversion did not complete.
  if (sws_scale(sws_, frame.data, frame.linesize, 0, frame.height, dst_->data, dst_->linesize) != height) return false;
  out.width = width;
  out.height = height;
  // At width 160 each row is 480 bytes copied from a possibly longer linesize row, so a 160 x 128
  // picture holds 61440 bytes.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  out.rgb.resize(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(out.rgb.data() + rowBytes * static_cast<std::size_t>(y),
                dst_->data[0] + static_cast<std::ptrdiff_t>(y) * dst_->linesize[0], rowBytes);
  return true;
}

}  // namespace kal::av
