#pragma once
// Checks of what the rates windows show, made on geometry, fonts and palettes. Each returns an empty text when
// the check holds, else what it found.
#include <QString>

class QColor;
class QGroupBox;
class QLabel;
class QWidget;

namespace gantry::testing {

// The window's frame is centred on its screen's available area, along each axis where it fits; where it does
// not, it starts at that edge of the area.
[[nodiscard]] QString CheckCentredOnScreen(const QWidget& window);

// The frame's title is drawn in `title`; every control in the frame keeps the text colours of the frame's parent.
[[nodiscard]] QString CheckOnlyTitleColoured(const QGroupBox& frame, const QColor& title);

// The labels and check boxes that the frame shows share one font, each caption fits its control whole, and a
// quarter point more would cut at least one of them (unless they keep `designPoints`, their size as laid out).
[[nodiscard]] QString CheckEvenCaptions(const QWidget& frame, double designPoints);

// The label's whole text fits its contents, on one line or, where it wraps words, on the lines it has.
[[nodiscard]] QString CheckShownWhole(const QLabel& label);

}  // namespace gantry::testing
