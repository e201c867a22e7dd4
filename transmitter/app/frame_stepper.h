// Which frame of the video is shown: the frame position, the frame count and
// the play state (frozen, or stepping one frame a second), with the rules of
// the stepping timer and the position slider.
#pragma once

#include "platform/dialogs/scroll_code.h"

namespace kal {

class FrameStepper {
 public:
  int frameCount() const { return frameCount_; }
  int position() const { return position_; }
  bool frozen() const { return playState_ == 1; }

  // A newly opened video: its frame count, frame 0, frozen.
  void startVideo(int frameCount);

  // The play/pause button: between frozen and stepping.
  void togglePlay() { playState_ = -playState_; }

  // The stepping timer: the next frame; after the last one, frame 0 again.
  void step();

  // The slider: a dragged thumb gives its position, the line, page, top and
  // bottom moves the slider's new position; releasing the thumb and the end of
  // a scroll change nothing. True when the position was set (show that frame).
  bool slide(ScrollCode action, int sliderPosition);

 private:
  int frameCount_ = 0;
  int position_ = 0;
  int playState_ = 1;  // 1 frozen, -1 stepping
};

}  // namespace kal
