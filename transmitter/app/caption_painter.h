// Drawing the caption window: bold italic 18-pixel sans (Liberation Sans,
// metric-compatible with Arial), blue on a light grey box, at (32, 75).
#pragma once

#include <QFont>
#include <QPoint>
#include <string>

class QPainter;

namespace kal {

inline constexpr QPoint kCaptionOrigin{32, 75};

QFont captionFont();

// Draws `window` with its top-left corner at kCaptionOrigin; the grey box is
// the text's own cell, as wide as the text and as high as the font.
void drawCaption(QPainter& painter, const std::u32string& window);

}  // namespace kal
