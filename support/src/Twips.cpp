/*
 * Converts geometry given in twips into pixel rectangles with TwipsToPixels, and turns a colour
 * packed as blue, green, red bytes into a QColor.
 */
#include "support/Twips.h"

#include <QWidget>

namespace gantry {

QRect TwipsRect(int left, int top, int width, int height) {
  return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

void SetTwipsGeometry(QWidget& widget, int left, int top, int width, int height) {
  widget.setGeometry(TwipsRect(left, top, width, height));
}

// Red is the low byte and blue the third: 0x0000FF gives (255, 0, 0). The top byte is ignored.
QColor ColorFromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace gantry
