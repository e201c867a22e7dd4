// What each control of the receiver's main dialog does to the receiver settings,
// and how the value labels are written. Plain C++, so the rules can be checked
// without a window toolkit.
#pragma once

#include <string>

#include "platform/dialogs/scroll_code.h"
#include "receiver/settings.h"

namespace kal {

struct TrackbarRange {
  int minimum;
  int maximum;
};

// Range of a trackbar by control id (0..400 horizontal, 0..256 vertical).
TrackbarRange trackbarRange(int id);

// The position that shows the current value of the trackbar's setting.
int trackbarPosition(const ReceiverSettings& s, int id);

// Applies a trackbar notification. Returns true when the code carries a position,
// that is when the setting was recomputed (and, for a horizontal trackbar, the
// labels have to be refreshed); false for codes that change nothing and for ids
// that are not trackbars.
bool applyTrackbar(ReceiverSettings& s, int id, ScrollCode code, int position);

// True for the four horizontal trackbars, whose moves refresh the value labels.
bool isHorizontalTrackbar(int id);

// Check-box and menu commands (418, 419, 420, 425, 421, 422, 426, 427, 428).
// Returns false for any other id, which changes nothing.
bool applyCommand(ReceiverSettings& s, int id);

// Caption of the noise-filter check box for a strength.
const char* noiseFilterCaption(NoiseStrength strength);

// Label texts: tune offset (label 3456), colour balance (1234), saturation (2345).
std::string tuneOffsetText(const ReceiverSettings& s);
std::string colourBalanceText(const ReceiverSettings& s);
std::string saturationText(const ReceiverSettings& s);

}  // namespace kal
