/*
 * Opens an FFmpeg input (a capture device or any input format such as lavfi) through libavdevice,
 * finds its best video stream and decoder, and gives out the newest decoded frame as an RGB
 * picture. open() builds a fresh State and installs it only after every step has succeeded, so a
 * failed open leaves the input closed. latestFrame() reads packets, decodes them, keeps the newest
 * frame and scales it. It remembers the last picture, so a call that brings no new frame can
 * repeat it. Live devices are read without blocking and drained; other inputs stop at their next
 * frame.
 */
#include "platform/video/camera_input.h"

#include <cstring>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/dict.h>
}

#include "platform/video/av_support.h"

namespace kal {

namespace {

// Upper bound on the packets read in one call, so that an input producing
// frames faster than they are read cannot hold the caller forever.
constexpr int kMaxDrain = 256;

// Inputs matched here are opened non-blocking and are not probed for stream information, and
// latestFrame drains them instead of stopping at the first frame.
bool isLiveDevice(const AVInputFormat* format) {
  // Capture devices queue frames in real time; generated or file inputs do not.
  return format && (std::strstr(format->name, "v4l2") || std::strstr(format->name, "video4linux"));
}

}  // namespace

bool CameraSettings::parse(const std::string& text, CameraSettings& out) {
  if (text.empty()) return false;
  CameraSettings s;
  const auto colon = text.find(':');
  // The text is split at its first colon, so "lavfi:testsrc=size=320x240:rate=30" keeps its later
  // colons in the device. Text starting with '/' is taken whole, colon or not.
  if (colon == std::string::npos || text.front() == '/') {
    s.device = text;
  } else {
    s.format = text.substr(0, colon);
    s.device = text.substr(colon + 1);
  }
  // out is replaced whole, so an earlier videoSize in it is dropped.
  out = s;
  return true;
}

// Everything one open input owns, freed together by close() or the next open(). newest holds the
// last decoded frame and last its scaled picture between calls.
struct CameraInput::State {
  av::FormatPtr format;
  av::CodecPtr codec;
  av::PacketPtr packet{av_packet_alloc()};
  av::FramePtr decoded{av_frame_alloc()};
  av::FramePtr newest{av_frame_alloc()};
  av::FrameScaler scaler;
  int stream = -1;
  bool live = false;
  RgbPicture last;
  bool haveLast = false;
};

CameraInput::CameraInput() = default;
CameraInput::~CameraInput() = default;

int CameraInput::width() const { return d_ && d_->codec ? d_->codec->width : 0; }

int CameraInput::height() const { return d_ && d_->codec ? d_->codec->height : 0; }

bool CameraInput::open(const CameraSettings& settings, std::string* error) {
  // Closing first means a failing open leaves the camera closed, not still on the previous input.
  close();
  avdevice_register_all();
  auto state = std::make_unique<State>();
  if (!state->packet || !state->decoded || !state->newest) {
    if (error) *error = "out of memory";
    return false;
  }
  const AVInputFormat* input = av_find_input_format(settings.format.c_str());
  if (!input) {
    if (error) *error = "unknown input format \"" + settings.format + "\"";
    return false;
  }
  state->live = isLiveDevice(input);
  // The context is made here rather than by avformat_open_input so that the non-blocking flag is
  // in place before the device opens.
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) {
    if (error) *error = "out of memory";
    return false;
  }
  if (state->live) raw->flags |= AVFMT_FLAG_NONBLOCK;
  AVDictionary* options = nullptr;
  if (!settings.videoSize.empty()) av_dict_set(&options, "video_size", settings.videoSize.c_str(), 0);
  // On failure avformat_open_input frees the context itself, so raw needs no cleanup on that path.
  int rc = avformat_open_input(&raw, settings.device.c_str(), input, &options);
  av_dict_free(&options);
  if (rc < 0) {
    if (error) *error = settings.device + ": " + av::errorText(rc);
    return false;
  }
  state->format.reset(raw);
  if (!state->live) {
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0) {
      if (error) *error = settings.device + ": " + av::errorText(rc);
      return false;
    }
  }
  state->stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (state->stream < 0) {
    if (error) *error = settings.device + ": no video";
    return false;
  }
  // openDecoder writes the error itself.
  state->codec = av::openDecoder(raw->streams[state->stream], error);
  if (!state->codec) return false;
  // Installed only now; every earlier return destroys state, and FormatPtr closes the input.
  d_ = std::move(state);
  return true;
}

void CameraInput::close() { d_.reset(); }

bool CameraInput::isOpen() const { return d_ != nullptr; }

// Each decoded frame replaces newest, so after the loop it holds the latest frame; a packet is
// unreferenced each pass before av_read_frame fills it again.
bool CameraInput::latestFrame(int width, int height, RgbPicture& out) {
  if (!d_) return false;
  State& s = *d_;
  bool fresh = false;
  for (int n = 0; n < kMaxDrain; ++n) {
    int rc = av_read_frame(s.format.get(), s.packet.get());
    if (rc < 0) break;  // EAGAIN: nothing more queued; else the input ended
    // Packets of other streams are skipped, as is one the decoder refuses.
    if (s.packet->stream_index == s.stream && avcodec_send_packet(s.codec.get(), s.packet.get()) >= 0) {
      while (avcodec_receive_frame(s.codec.get(), s.decoded.get()) >= 0) {
        // newest is cleared first because av_frame_move_ref expects an empty destination.
        av_frame_unref(s.newest.get());
        av_frame_move_ref(s.newest.get(), s.decoded.get());
        fresh = true;
      }
    }
    av_packet_unref(s.packet.get());
    // A non-live input such as lavfi testsrc gives one frame per call.
    if (fresh && !s.live) break;
  }
  // A failed scale keeps the previous picture.
  if (fresh && s.scaler.scale(*s.newest, width, height, s.last)) s.haveLast = true;
  // A kept 160 x 128 picture does not answer a 320 x 240 request; that waits for a new frame
  // scaled at that size.
  if (!s.haveLast || s.last.width != width || s.last.height != height) return false;
  out = s.last;
  return true;
}

}  // namespace kal
