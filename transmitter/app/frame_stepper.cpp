/*
 * Holds the frame position and frame count that the stepping timer and the slider change;
 * positions run from 0 to frameCount inclusive.
 */
#include "transmitter/app/frame_stepper.h"

#include <algorithm>

namespace kal {

void FrameStepper::startVideo(int frameCount) {
  frameCount_ = std::max(frameCount, 0);
  position_ = 0;
  playState_ = 1;
}

void FrameStepper::step() {
  ++position_;
  if (position_ > frameCount_) position_ = 0;
}

bool FrameStepper::slide(ScrollCode action, int sliderPosition) {
  if (!carriesPosition(action)) return false;
  position_ = sliderPosition;
  return true;
}

}  // namespace kal
