// Scroll codes of a slider (a trackbar): what the user did to it, in the
// numbering the windows' rules are written in. Plain C++.
#pragma once

namespace kal {

enum class ScrollCode {
  LineUp = 0,
  LineDown = 1,
  PageUp = 2,
  PageDown = 3,
  ThumbPosition = 4,  // the thumb released after a drag
  ThumbTrack = 5,     // the thumb dragged
  Top = 6,
  Bottom = 7,
  EndTrack = 8,  // the end of a scroll
};

// Only a moving thumb, a step, a page or a jump to an end carries a new
// position; a released thumb and the end of a scroll repeat a position already
// handled.
constexpr bool carriesPosition(ScrollCode code) {
  switch (code) {
    case ScrollCode::LineUp:
    case ScrollCode::LineDown:
    case ScrollCode::PageUp:
    case ScrollCode::PageDown:
    case ScrollCode::ThumbTrack:
    case ScrollCode::Top:
    case ScrollCode::Bottom: return true;
    case ScrollCode::ThumbPosition:
    case ScrollCode::EndTrack: return false;
  }
  return false;
}

}  // namespace kal
