/*
 * Implements the look checks the window tests run, comparing geometry, font metrics or palette
 * colours. The caption check gathers the visible labels and check boxes, each with the room its
 * text is drawn in. It then requires one shared font, that every caption fits, and that a slightly
 * larger size would not fit.
 */
#include "helpers/WindowLook.h"

#include <QCheckBox>
#include <QColor>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include <cstdlib>
#include <vector>

namespace gantry::testing {
namespace {

// A one-line caption and the room its control draws it in.
struct Caption {
  QWidget* widget = nullptr;
  QString text;
  QRect room;
};

std::vector<Caption> ShownCaptions(const QWidget& frame) {
  std::vector<Caption> captions;
  for (QLabel* label : frame.findChildren<QLabel*>()) {
    if (label->isVisibleTo(&frame)) captions.push_back({label, label->text(), label->contentsRect()});
  }
  for (QCheckBox* box : frame.findChildren<QCheckBox*>()) {
    if (!box->isVisibleTo(&frame)) continue;
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // A check box's room is the style's contents rectangle, which leaves out the indicator.
    captions.push_back({box, box->text(), box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box)});
  }
  return captions;
}

bool Fits(const QFont& font, const Caption& caption) {
  return QFontMetrics(font).horizontalAdvance(caption.text) <= caption.room.width();
}

QString Describe(const QWidget& widget) {
  return widget.objectName() + QStringLiteral(" (%1 pt)").arg(widget.font().pointSizeF());
}

}  // namespace

QString CheckCentredOnScreen(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect area = window.screen()->availableGeometry();
  const auto axis = [](int start, int size, int areaStart, int areaSize) {
    // A frame wider or taller than the area must start at the area's edge.
    if (size > areaSize) return start == areaStart;
    // Doubling avoids halving: a frame 100 wide at x 461 on an area 1024 wide from 0 gives |922 +
    // 100 - 1024| = 2, centres one pixel apart, and passes.
    return std::abs(2 * (start - areaStart) + size - areaSize) <= 2;  // centres at most a pixel apart
  };
  if (axis(frame.x(), frame.width(), area.x(), area.width()) &&
      axis(frame.y(), frame.height(), area.y(), area.height())) {
    return {};
  }
  return QStringLiteral("frame %1,%2 %3x%4 on the area %5,%6 %7x%8")
      .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
      .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
}

QString CheckOnlyTitleColoured(const QGroupBox& frame, const QColor& title) {
  if (frame.palette().color(QPalette::WindowText) != title) return QStringLiteral("the title is not in that colour");
  // Every descendant is compared, not only direct children, each in its current colour group.
  const QPalette normal = frame.parentWidget()->palette();
  for (QWidget* child : frame.findChildren<QWidget*>()) {
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      if (child->palette().color(role) != normal.color(role)) {
        return child->objectName() + QStringLiteral(" takes the colour %1").arg(child->palette().color(role).name());
      }
    }
  }
  return {};
}

QString CheckEvenCaptions(const QWidget& frame, double designPoints) {
  const std::vector<Caption> captions = ShownCaptions(frame);
  if (captions.empty()) return QStringLiteral("no captions");
  const QFont first = captions.front().widget->font();
  bool oneCut = false;
  for (const Caption& caption : captions) {
    const QFont font = caption.widget->font();
    // The first caption whose point size or stretch differs from the first one's is reported with
    // both widgets named.
    if (font.pointSizeF() != first.pointSizeF() || font.stretch() != first.stretch()) {
      return Describe(*captions.front().widget) + QStringLiteral(" beside ") + Describe(*caption.widget);
    }
    if (!Fits(font, caption)) return Describe(*caption.widget) + QStringLiteral(" is cut");
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() + 0.25);
    // Records whether any caption would be cut at a quarter point more, e.g. 8.25 pt for 8 pt
    // captions.
    oneCut = oneCut || !Fits(larger, caption);
  }
  // A size below designPoints must be the largest that fits: if nothing would be cut at the next
  // quarter point, the check fails.
  if (first.pointSizeF() < designPoints && !oneCut) {
    return QStringLiteral("every caption would fit at %1 pt").arg(first.pointSizeF() + 0.25);
  }
  return {};
}

QString CheckShownWhole(const QLabel& label) {
  const QRect room = label.contentsRect();
  // Word wrapping is added only when the label wraps, so boundingRect breaks lines as the label
  // does.
  const int flags = static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
  const QRect needed = QFontMetrics(label.font()).boundingRect(room, flags, label.text());
  if (needed.width() <= room.width() && needed.height() <= room.height()) return {};
  return QStringLiteral("%1 x %2 pixels of text in %3 x %4")
      .arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height());
}

}  // namespace gantry::testing
