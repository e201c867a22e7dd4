// The drawn picture as a QImage, for the receiver window and kalvox decode.
#pragma once

#include <QImage>

#include "receiver/settings.h"
#include "receiver/picture/display_buffer.h"

namespace kal {

// The Small size: the 288 x 192 bitmap exactly as drawn (RGB888).
QImage smallImage(const DisplayBuffer& display);
// The Large size: kLargeSource of the bitmap stretched to 288 x 192 with smooth
// filtering.
QImage largeImage(const DisplayBuffer& display);
QImage drawnImage(const DisplayBuffer& display, ScreenSize size);

}  // namespace kal
