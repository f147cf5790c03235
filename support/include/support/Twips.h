#pragma once
// Window layouts are given in twips: 15 to a pixel (96 DPI). Colours are given as 0x00BBGGRR numbers.
#include <QColor>
#include <QRect>

#include <cstdint>

class QWidget;

namespace gantry {

inline constexpr int kTwipsPerPixel = 15;

[[nodiscard]] constexpr int TwipsToPixels(double twips) {
  return static_cast<int>(twips >= 0 ? twips / kTwipsPerPixel + 0.5 : twips / kTwipsPerPixel - 0.5);
}
[[nodiscard]] constexpr int PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }
[[nodiscard]] QRect TwipsRect(int left, int top, int width, int height);
// Places `widget` inside its parent at a position and size given in twips.
void SetTwipsGeometry(QWidget& widget, int left, int top, int width, int height);
// 0x00BBGGRR, as the window layouts give colours (&H00800000& is dark blue).
[[nodiscard]] QColor ColorFromBgr(std::uint32_t bgr);

}  // namespace gantry
