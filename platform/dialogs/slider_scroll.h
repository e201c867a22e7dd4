// A Qt slider's actions as scroll codes.
#pragma once

#include "platform/dialogs/scroll_code.h"

namespace kal {

// The scroll code of a QAbstractSlider::SliderAction: steps, pages, the ends
// and a moving thumb; anything else (no action) is the end of a scroll.
ScrollCode scrollCodeOfAction(int sliderAction);

}  // namespace kal
