/*
 * Maps a QAbstractSlider action number onto the platform's scroll codes, so slider handling can
 * follow one numbering; Add moves down and Sub up, and any value not listed, SliderNoAction
 * included, becomes EndTrack.
 */
#include "platform/dialogs/slider_scroll.h"

#include <QAbstractSlider>

namespace kal {

ScrollCode scrollCodeOfAction(int sliderAction) {
  switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepAdd: return ScrollCode::LineDown;
    case QAbstractSlider::SliderSingleStepSub: return ScrollCode::LineUp;
    case QAbstractSlider::SliderPageStepAdd: return ScrollCode::PageDown;
    case QAbstractSlider::SliderPageStepSub: return ScrollCode::PageUp;
    case QAbstractSlider::SliderToMinimum: return ScrollCode::Top;
    case QAbstractSlider::SliderToMaximum: return ScrollCode::Bottom;
    case QAbstractSlider::SliderMove: return ScrollCode::ThumbTrack;
    default: return ScrollCode::EndTrack;
  }
}

}  // namespace kal
