// The receiver's work for every filled capture buffer, in order: shift it into
// the history, measure, discriminate (record bytes go to the recorder while it
// saves), colour passes and filters into the display buffer, then the
// recorder's count. No Qt, no device: feed it 12288-sample blocks.
#pragma once

#include <cstdint>
#include <span>

#include "formats/picture_signal.h"
#include "receiver/settings.h"
#include "receiver/demod/capture_schedule.h"
#include "receiver/demod/demodulator.h"
#include "receiver/picture/display_buffer.h"
#include "receiver/picture/recorder.h"

namespace kal {

class ReceiverChain {
 public:
  // Takes effect with the next processed buffer.
  void applySettings(const ReceiverSettings& settings) { settings_ = settings; }
  const ReceiverSettings& settings() const { return settings_; }
  // The channel shift (Hz) the automatic tuning found, taken off in the mixer
  // from the next processed buffer on (0: none, the mixer as the settings say).
  void setChannelShift(float hz) { channelShift_ = hz; }
  float channelShift() const { return channelShift_; }

  // Processes one filled capture buffer. Returns false when the recorder failed
  // to write a block (recorder().error() says why); the picture is updated anyway.
  bool processBlock(std::span<const std::int16_t, kCaptureSamples> block);

  // The display buffer after the last processed buffer; draw it with
  // display().drawSmall() or the image helpers in receiver_image.h.
  const DisplayBuffer& display() const { return display_; }
  Recorder& recorder() { return recorder_; }
  const Recorder& recorder() const { return recorder_; }
  const Demodulator& demodulator() const { return demodulator_; }
  const CaptureSchedule& schedule() const { return schedule_; }
  long long buffersProcessed() const { return schedule_.completedBuffers(); }

 private:
  ReceiverSettings settings_;
  float channelShift_ = 0.0f;
  CaptureSchedule schedule_;
  Demodulator demodulator_;
  DisplayBuffer display_;
  Recorder recorder_;
  // Whether the computed rows still hold the last colour passes' own bytes (no
  // noise filter, no horizontal filter), and the settings they were made with.
  bool lastRaw_ = false;
  ReceiverSettings lastSettings_;
};

}  // namespace kal
