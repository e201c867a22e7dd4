/*
 * Writes a sequence of same-sized RGB pictures, each shown for a fixed number of milliseconds, to
 * an MP4, WebM, animated PNG or GIF file through FFmpeg. open() picks the muxer, encoder and pixel
 * format from the file name, prepares a temporary output file and writes the header. write()
 * converts and encodes one picture with a millisecond timestamp. finish() drains the encoder,
 * writes the trailer and puts the file in place. Any failure, abandon() or destruction drops the
 * State and frees the FFmpeg objects.
 */
#include "platform/video/video_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

#include "platform/files/atomic_output.h"
#include "platform/video/av_support.h"
#include "platform/video/palette.h"

namespace kal {

namespace fs = std::filesystem;

namespace {

// Each kind has a muxer name, up to two encoder names tried in order, and the pixel format that
// frames are encoded in.
struct KindTraits {
  const char* muxer;
  const char* encoders[2];  // the first one present is used
  AVPixelFormat pixels;
};

// Gif is also what any value outside the listed cases gets, since it falls through to the final
// return.
KindTraits traitsOf(VideoKind kind) {
  switch (kind) {
    case VideoKind::Mp4: return {"mp4", {"libx264", "h264"}, AV_PIX_FMT_YUV420P};
    case VideoKind::WebM: return {"webm", {"libvpx-vp9", "libvpx"}, AV_PIX_FMT_YUV420P};
    case VideoKind::AnimatedPng: return {"apng", {"apng", nullptr}, AV_PIX_FMT_RGB24};
    case VideoKind::Gif: break;
  }
  return {"gif", {"gif", nullptr}, AV_PIX_FMT_PAL8};
}

// Half-sized colour planes need even sides; the picture's last column and
// row are repeated to reach them.
int evenUp(int v, AVPixelFormat format) { return format == AV_PIX_FMT_YUV420P ? (v + 1) & ~1 : v; }

}  // namespace

// The kind comes from the lower-cased extension alone, so clip.GIF is a Gif and .png means an
// animated PNG. No extension, or any other one, gives nullopt.
std::optional<VideoKind> videoKindOf(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".mp4") return VideoKind::Mp4;
  if (ext == ".webm") return VideoKind::WebM;
  if (ext == ".apng" || ext == ".png") return VideoKind::AnimatedPng;
  if (ext == ".gif") return VideoKind::Gif;
  return std::nullopt;
}

struct VideoWriter::State {
  AVFormatContext* format = nullptr;
  av::CodecPtr encoder;
  AVStream* stream = nullptr;
  SwsContext* sws = nullptr;
  av::FramePtr frame{av_frame_alloc()};
  av::PacketPtr packet{av_packet_alloc()};
  AVPixelFormat pixels = AV_PIX_FMT_NONE;
  int width = 0, height = 0;  // of the pictures given
  // This is each picture's display time, which is also the pts step and the default packet
  // duration.
  int frameMs = 0;
  std::int64_t nextPts = 0;
  std::vector<std::uint8_t> padded;
  // The file is written under a temporary name and put in place by finish();
  // dropped before that, the temporary file goes.
  std::unique_ptr<AtomicOutput> output;
  std::string target;
  // headerWritten lets write() and finish() run and makes drop() write a trailer; trailerWritten
  // keeps the trailer from being written twice.
  bool headerWritten = false;
  bool trailerWritten = false;

  ~State() { drop(); }

  // Releases the converter, then the encoder, then the muxer and its file handle, and the output
  // last, after FFmpeg has closed the temporary file. A second call finds everything null and does
  // nothing more.
  void drop() {
    if (sws) sws_freeContext(sws);
    sws = nullptr;
    encoder.reset();
    if (format) {
      // Only the trailer frees what a muxer keeps between packets; the file
      // it completes is removed below all the same.
      if (headerWritten && !trailerWritten) av_write_trailer(format);
      trailerWritten = true;
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
      format = nullptr;
    }
    output.reset();
  }

  // Sends one frame (or the end, for null) and writes what comes out.
  bool send(const AVFrame* f, std::string* error) {
    int rc = avcodec_send_frame(encoder.get(), f);
    if (rc < 0) {
      if (error) *error = "the encoder refused a picture: " + av::errorText(rc);
      return false;
    }
    for (;;) {
      rc = avcodec_receive_packet(encoder.get(), packet.get());
      // EAGAIN means the encoder wants more input and EOF follows a drain, so both end this round
      // without an error.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) {
        if (error) *error = "the encoder failed: " + av::errorText(rc);
        return false;
      }
      // An encoder that leaves the duration unset gets one picture's length in milliseconds,
      // before the packet is rescaled to the stream's time base, which the muxer may have changed
      // from 1/1000.
      if (packet->duration <= 0) packet->duration = frameMs;
      av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      rc = av_interleaved_write_frame(format, packet.get());
      if (rc < 0) {
        if (error) *error = "cannot write " + target + ": " + av::errorText(rc);
        return false;
      }
    }
  }
};

VideoWriter::VideoWriter() = default;

VideoWriter::~VideoWriter() = default;

bool VideoWriter::open(const std::string& path, int width, int height, int frameMs, std::string* error) {
  abandon();
  // Records the reason and drops the half-built State, so a failed open leaves the writer closed.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    abandon();
    return false;
  };
  const std::optional<VideoKind> kind = videoKindOf(path);
  if (!kind) return fail(path + ": the name should end in .mp4, .webm, .apng, .png or .gif");
  if (width <= 0 || height <= 0 || frameMs <= 0) return fail("no pictures to write");
  const KindTraits traits = traitsOf(*kind);

  d_ = std::make_unique<State>();
  State& s = *d_;
  try {
    // A path that checkReplaceable rejects is reported and left untouched before any encoder work
    // starts.
    checkReplaceable(path);
  } catch (const OutputFileError&) {
    return fail(path + ": not a regular file; it is left alone");
  }
  s.width = width;
  s.height = height;
  s.frameMs = frameMs;
  s.pixels = traits.pixels;

  const AVCodec* codec = nullptr;
  // Takes the first encoder this FFmpeg build has, skipping the null second slot.
  for (const char* name : traits.encoders)
    if (name && !codec) codec = avcodec_find_encoder_by_name(name);
  if (!codec) return fail(std::string("this FFmpeg has no encoder for ") + traits.muxer);

  // FFmpeg writes the temporary file by its name.
  try {
    s.output = std::make_unique<AtomicOutput>(path);
  } catch (const OutputFileError& e) {
    return fail(path + ": " + e.what());
  }
  s.target = s.output->target();

  int rc = avformat_alloc_output_context2(&s.format, nullptr, traits.muxer, nullptr);
  if (rc < 0 || !s.format) return fail("cannot start the file: " + av::errorText(rc));
  s.encoder.reset(avcodec_alloc_context3(codec));
  AVCodecContext* enc = s.encoder.get();
  // For YUV 4:2:0 the encoder sides are rounded up to even numbers: a 161 x 121 picture is encoded
  // as 162 x 122.
  enc->width = evenUp(width, s.pixels);
  enc->height = evenUp(height, s.pixels);
  enc->pix_fmt = s.pixels;
  // The time base is one millisecond so that pts can advance by frameMs; 40 ms per picture gives a
  // framerate of 25.
  enc->time_base = AVRational{1, 1000};
  enc->framerate = AVRational{1000, frameMs};
  enc->sample_aspect_ratio = AVRational{1, 1};
  // Containers that keep codec headers outside the packets, such as MP4, need the encoder to put
  // them there.
  if (s.format->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  if (*kind == VideoKind::Mp4) {
    av_dict_set(&options, "crf", "16", 0);
    av_dict_set(&options, "preset", "medium", 0);
  } else if (*kind == VideoKind::WebM) {
    av_dict_set(&options, "crf", "20", 0);
    av_dict_set(&options, "b", "0", 0);
    av_dict_set(&options, "deadline", "good", 0);
    av_dict_set(&options, "cpu-used", "4", 0);
  } else if (*kind == VideoKind::AnimatedPng) {
    av_dict_set(&options, "plays", "0", 0);  // muxer: loop for ever
  }
  // Options the encoder does not take stay in the dictionary and are freed unused.
  rc = avcodec_open2(enc, codec, &options);
  av_dict_free(&options);
  if (rc < 0) return fail(std::string("cannot start the ") + codec->name + " encoder: " + av::errorText(rc));

  s.stream = avformat_new_stream(s.format, nullptr);
  if (!s.stream) return fail("out of memory");
  avcodec_parameters_from_context(s.stream->codecpar, enc);
  s.stream->time_base = enc->time_base;
  s.stream->avg_frame_rate = enc->framerate;

  s.frame->format = s.pixels;
  s.frame->width = enc->width;
  s.frame->height = enc->height;
  // One frame buffer at encoder size serves every picture; write() makes it writable again each
  // time.
  rc = av_frame_get_buffer(s.frame.get(), 0);
  if (rc < 0) return fail("out of memory");
  if (s.pixels == AV_PIX_FMT_YUV420P) {
    // Source and destination sizes match because padding happens in write(), so the converter only
    // changes the pixel format.
    s.sws = sws_getContext(enc->width, enc->height, AV_PIX_FMT_RGB24, enc->width, enc->height, AV_PIX_FMT_YUV420P,
                           SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (!s.sws) return fail("cannot convert the pictures for the encoder");
  }

  // The file: prefix makes FFmpeg treat the temporary name as a local path even if it contains a
  // colon.
  rc = avio_open(&s.format->pb, ("file:" + s.output->tempPath()).c_str(), AVIO_FLAG_WRITE);
  if (rc < 0) return fail("cannot write " + s.output->tempPath() + ": " + av::errorText(rc));
  AVDictionary* muxerOptions = nullptr;
  if (*kind == VideoKind::AnimatedPng) av_dict_set(&muxerOptions, "plays", "0", 0);
  if (*kind == VideoKind::Gif) av_dict_set(&muxerOptions, "loop", "0", 0);
  rc = avformat_write_header(s.format, &muxerOptions);
  av_dict_free(&muxerOptions);
  if (rc < 0) return fail("cannot write " + path + ": " + av::errorText(rc));
  s.headerWritten = true;
  return true;
}

bool VideoWriter::write(std::span<const std::uint8_t> rgb, std::string* error) {
  if (!d_ || !d_->headerWritten) {
    if (error) *error = "no file is open";
    return false;
  }
  State& s = *d_;
  // The check uses the size that was given, not the even-rounded encoder size, at three bytes a
  // pixel.
  if (rgb.size() != std::size_t(s.width) * s.height * 3) {
    if (error) *error = "a picture of the wrong size";
    return false;
  }
  // The encoder may still hold a reference to the previous buffer; this gives the frame a buffer
  // of its own before it is overwritten.
  int rc = av_frame_make_writable(s.frame.get());
  if (rc < 0) {
    if (error) *error = "out of memory";
    return false;
  }
  AVFrame* f = s.frame.get();
  if (s.pixels == AV_PIX_FMT_RGB24) {
    for (int y = 0; y < s.height; ++y)
      std::memcpy(f->data[0] + std::ptrdiff_t(y) * f->linesize[0], rgb.data() + std::size_t(y) * s.width * 3,
                  std::size_t(s.width) * 3);
  } else if (s.pixels == AV_PIX_FMT_PAL8) {
    const PalettePicture pal = quantizeToPalette(rgb);
    for (int y = 0; y < s.height; ++y)
      std::memcpy(f->data[0] + std::ptrdiff_t(y) * f->linesize[0], pal.indexes.data() + std::size_t(y) * s.width,
                  std::size_t(s.width));
    // PAL8 keeps its 256-entry palette in data[1]. Entries beyond the picture's colours are set to
    // opaque black so that every entry holds a set value.
    std::uint32_t* palette = reinterpret_cast<std::uint32_t*>(f->data[1]);
    std::fill(palette, palette + 256, 0xFF000000u);
    std::copy(pal.palette.begin(), pal.palette.end(), palette);
  } else {
    const int w = f->width, h = f->height;
    s.padded.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
      // Padding repeats the last row and the last column: for 161 x 121, row 121 copies row 120
      // and column 161 copies column 160.
      const std::uint8_t* from = rgb.data() + std::size_t(std::min(y, s.height - 1)) * s.width * 3;
      std::uint8_t* to = s.padded.data() + std::size_t(y) * w * 3;
      std::memcpy(to, from, std::size_t(s.width) * 3);
      for (int x = s.width; x < w; ++x) std::memcpy(to + x * 3, from + (s.width - 1) * 3, 3);
    }
    const std::uint8_t* planes[1] = {s.padded.data()};
    const int strides[1] = {w * 3};
    sws_scale(s.sws, planes, strides, 0, h, f->data, f->linesize);
  }
  // With frameMs 40, the timestamps run 0, 40, 80 and so on.
  f->pts = s.nextPts;
  s.nextPts += s.frameMs;
  return s.send(f, error);
}

bool VideoWriter::finish(std::string* error) {
  if (!d_ || !d_->headerWritten) {
    if (error) *error = "no file is open";
    return false;
  }
  State& s = *d_;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    abandon();
    return false;
  };
  // A null frame drains the encoder so the last delayed packets reach the file; the message from
  // send is kept.
  if (!s.send(nullptr, error)) return fail(error ? *error : "");
  int rc = av_write_trailer(s.format);
  // This is set before the check so that drop() never writes the trailer again after a failure.
  s.trailerWritten = true;
  if (rc < 0) return fail("cannot complete " + s.target + ": " + av::errorText(rc));
  rc = avio_closep(&s.format->pb);
  if (rc < 0) return fail("cannot complete " + s.target + ": " + av::errorText(rc));
  try {
    s.output->commit();
  } catch (const OutputFileError& e) {
    return fail("cannot put " + s.target + " in place: " + e.what());
  }
  d_.reset();
  return true;
}

// Drops an unfinished file; the State's destructor frees the FFmpeg objects and the temporary
// output.
void VideoWriter::abandon() { d_.reset(); }

}  // namespace kal
