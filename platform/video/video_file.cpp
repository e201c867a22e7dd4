#include "platform/video/video_file.h"

#include <algorithm>
#include <vector>

#include "platform/video/av_support.h"

namespace kal {

namespace {

// A wanted frame this close after the last decoded one is reached by decoding
// forward, which is cheaper than a seek back to the key frame.
constexpr int kForwardWindow = 64;

}  // namespace

struct VideoFile::State {
  std::string path;
  av::FormatPtr format;
  av::CodecPtr codec;
  av::PacketPtr packet{av_packet_alloc()};
  av::FramePtr decoded{av_frame_alloc()};
  av::FramePtr best{av_frame_alloc()};  // the latest frame not after the wanted one
  av::FrameScaler scaler;
  int stream = -1;

  // Presentation timestamps of every frame, ascending: frame i has times[i];
  // and those of the key frames, where decoding can start.
  std::vector<std::int64_t> times;
  std::vector<std::int64_t> keyTimes;

  // Where the decoder stands: index of the last frame it returned (-1: none
  // since the last seek), and whether the input is used up and drained.
  int lastIndex = -1;
  bool sawKey = false;  // a key frame has come out since the last seek
  bool inputDone = false;
  bool decoderDone = false;

  // The last picture handed out, to answer a repeated request at once.
  int cachedIndex = -1;
  int cachedWidth = 0;
  int cachedHeight = 0;
  RgbPicture cached;

  bool openInput(std::string* error);
  bool buildIndex(std::string* error);
  // Positions the input at the key frame before frame `index`; `rewind`
  // opens the file afresh instead, which always lands on the first frame.
  bool seekBefore(int index, bool rewind = false);
  int indexOf(const AVFrame& frame) const;
  // Decodes the next frame into `decoded`; false at the end of the stream.
  bool nextFrame();
};

bool VideoFile::State::openInput(std::string* error) {
  format.reset();
  codec.reset();
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) {
    if (error) *error = "out of memory";
    return false;
  }
  // Some containers (AVI, MPEG program streams) leave out the timestamps of
  // some frames; have the demuxer fill them in so every frame has one.
  raw->flags |= AVFMT_FLAG_GENPTS;
  int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (rc < 0) {
    if (error) *error = av::errorText(rc);
    return false;
  }
  format.reset(raw);
  rc = avformat_find_stream_info(raw, nullptr);
  if (rc < 0) {
    if (error) *error = av::errorText(rc);
    return false;
  }
  stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) {
    if (error) *error = "the file holds no video";
    return false;
  }
  codec = av::openDecoder(raw->streams[stream], error);
  lastIndex = -1;
  inputDone = decoderDone = false;
  return codec != nullptr;
}

bool VideoFile::State::buildIndex(std::string* error) {
  times.clear();
  std::int64_t next = 0;  // stands in for a timestamp the file lacks
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream) {
      std::int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (t == AV_NOPTS_VALUE) t = next;
      times.push_back(t);
      if (packet->flags & AV_PKT_FLAG_KEY) keyTimes.push_back(t);
      next = t + 1;
    }
    av_packet_unref(packet.get());
  }
  std::sort(times.begin(), times.end());
  std::sort(keyTimes.begin(), keyTimes.end());
  if (times.empty()) {
    if (error) *error = "the video stream holds no frames";
    return false;
  }
  return true;
}

bool VideoFile::State::seekBefore(int index, bool rewind) {
  sawKey = rewind;  // from the very start every frame counts
  if (rewind) return openInput(nullptr);
  avcodec_flush_buffers(codec.get());
  lastIndex = -1;
  inputDone = decoderDone = false;
  // Aim at the key frame at or before the wanted frame; the demuxer goes back
  // to a key frame itself, but not every demuxer seeks exactly.
  std::int64_t target = times[static_cast<std::size_t>(std::max(index, 0))];
  auto key = std::upper_bound(keyTimes.begin(), keyTimes.end(), target);
  if (key != keyTimes.begin()) target = *std::prev(key);
  if (index > 0 && av_seek_frame(format.get(), stream, target, AVSEEK_FLAG_BACKWARD) >= 0) return true;
  // From the start: a seek to the first frame, or failing that a fresh open.
  if (av_seek_frame(format.get(), stream, times.front(), AVSEEK_FLAG_BACKWARD) >= 0) return true;
  return openInput(nullptr);
}

int VideoFile::State::indexOf(const AVFrame& frame) const {
  if (frame.best_effort_timestamp == AV_NOPTS_VALUE) return lastIndex + 1;
  auto at = std::lower_bound(times.begin(), times.end(), frame.best_effort_timestamp);
  return static_cast<int>(std::min<std::ptrdiff_t>(at - times.begin(), std::ssize(times) - 1));
}

bool VideoFile::State::nextFrame() {
  while (!decoderDone) {
    int rc = avcodec_receive_frame(codec.get(), decoded.get());
    if (rc >= 0) return true;
    if (rc == AVERROR_EOF) {
      decoderDone = true;
      break;
    }
    if (rc != AVERROR(EAGAIN)) return false;
    if (inputDone) {
      decoderDone = true;
      break;
    }
    // Feed the next packet of the video stream; at the end of the file send
    // the empty packet that drains the frames the decoder still holds.
    for (;;) {
      rc = av_read_frame(format.get(), packet.get());
      if (rc < 0) {
        inputDone = true;
        avcodec_send_packet(codec.get(), nullptr);
        break;
      }
      if (packet->stream_index == stream) {
        rc = avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
        if (rc < 0 && rc != AVERROR(EAGAIN)) continue;  // skip a damaged packet
        break;
      }
      av_packet_unref(packet.get());
    }
  }
  return false;
}

VideoFile::VideoFile() = default;
VideoFile::~VideoFile() = default;

bool VideoFile::open(const std::string& path, std::string* error) {
  close();
  auto state = std::make_unique<State>();
  state->path = path;
  if (!state->packet || !state->decoded || !state->best) {
    if (error) *error = "out of memory";
    return false;
  }
  // Count the frames in one pass over the packets, then start afresh.
  if (!state->openInput(error) || !state->buildIndex(error) || !state->openInput(error)) return false;
  d_ = std::move(state);
  return true;
}

void VideoFile::close() { d_.reset(); }

bool VideoFile::isOpen() const { return d_ != nullptr; }

int VideoFile::frameCount() const { return d_ ? static_cast<int>(d_->times.size()) : 0; }

int VideoFile::width() const { return d_ && d_->codec ? d_->codec->width : 0; }

int VideoFile::height() const { return d_ && d_->codec ? d_->codec->height : 0; }

bool VideoFile::frame(int index, int width, int height, RgbPicture& out) {
  if (!d_) return false;
  State& s = *d_;
  index = std::clamp(index, 0, frameCount() - 1);
  if (s.cachedIndex == index && s.cachedWidth == width && s.cachedHeight == height) {
    out = s.cached;
    return true;
  }
  const bool forward = s.lastIndex >= 0 && index > s.lastIndex && index - s.lastIndex <= kForwardWindow;
  av_frame_unref(s.best.get());
  bool found = false;
  // First from the key frame before (or straight on), then, should that fail
  // (a demuxer that seeks inexactly), once more from the start of the file.
  for (int attempt = 0; attempt < 2 && !found && s.best->width == 0; ++attempt) {
    if (attempt == 1 ? !s.seekBefore(0, true) : !forward && !s.seekBefore(index)) continue;
    while (s.nextFrame()) {
      // Frames decoded before the first key frame after a seek lack their
      // references: skip them.
      if (s.decoded->key_frame) s.sawKey = true;
      if (!s.sawKey) continue;
      const int at = s.indexOf(*s.decoded);
      s.lastIndex = at;
      if (at > index) break;  // past it: the wanted timestamp never came
      av_frame_unref(s.best.get());
      av_frame_move_ref(s.best.get(), s.decoded.get());
      if (at == index) {
        found = true;
        break;
      }
    }
  }
  // A damaged tail ends decoding early: the last frame decoded stands in.
  if (s.best->width == 0) return false;
  if (!s.scaler.scale(*s.best, width, height, s.cached)) return false;
  s.cachedIndex = found ? index : -1;
  s.cachedWidth = width;
  s.cachedHeight = height;
  out = s.cached;
  return true;
}

}  // namespace kal
