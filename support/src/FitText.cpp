/*
 * Shrinks fonts so that one-line text fits a width in pixels. FittedFont first condenses the font
 * and then steps its size down until the text fits or a floor is reached. FitFontToWidth applies
 * the result to one widget. FitCaptionsToWidths fits each plain label and check box below a root
 * on its own, while FitCaptionsEvenly gives them all one shared stretch and size. FitEntryToWidth
 * fits a line edit to a sample text.
 */
#include "support/FitText.h"

#include <algorithm>
#include <vector>

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStyle>
#include <QWidget>

namespace gantry {
namespace {

// This is the floor: text still wider than the room at this size stays too wide.
constexpr double kSmallestPoints = 6.0;

int TextWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

// A one-line caption and the pixels it has.
struct Caption {
  QWidget* widget = nullptr;
  QString text;
  int available = 0;
};

// Word-wrapping and rich-text labels are skipped, since they do not keep to one line. A check
// box's room is its width less the indicator and the gap after it. Hidden widgets are included.
std::vector<Caption> CaptionsBelow(QWidget& root) {
  std::vector<Caption> captions;
  for (QLabel* label : root.findChildren<QLabel*>()) {
    if (label->wordWrap() || label->textFormat() == Qt::RichText) continue;
    captions.push_back({label, label->text(), label->contentsRect().width() - 2 * label->margin()});
  }
  for (QCheckBox* box : root.findChildren<QCheckBox*>()) {
    const QStyle* style = box->style();
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                          style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    captions.push_back({box, box->text(), box->width() - indicator});
  }
  return captions;
}

}  // namespace

// For example, an 8-point caption that is too wide is condensed, then tried at 7.75, 7.5 and so on
// down to 6 points. Text that already fits, empty text and zero or negative room give the font
// back unchanged.
QFont FittedFont(QFont font, const QString& text, int available) {
  if (text.isEmpty() || available <= 0 || TextWidth(font, text) <= available) return font;
  font.setStretch(QFont::Condensed);
  while (TextWidth(font, text) > available && font.pointSizeF() > kSmallestPoints)
    font.setPointSizeF(std::max(kSmallestPoints, font.pointSizeF() - 0.25));
  return font;
}

void FitFontToWidth(QWidget& widget, const QString& text, int available) {
  const QFont fitted = FittedFont(widget.font(), text, available);
  // The font is set only when it differs, so an unchanged widget gets no font-change event and no
  // relayout.
  if (fitted != widget.font()) widget.setFont(fitted);
}

void FitCaptionsToWidths(QWidget& root) {
  for (const Caption& caption : CaptionsBelow(root)) FitFontToWidth(*caption.widget, caption.text, caption.available);
}

void FitCaptionsEvenly(QWidget& root) {
  // Fitting narrows first and then shrinks, so the font that suits all is the narrowest and smallest of the
  // fonts that suit each shown caption.
  const std::vector<Caption> captions = CaptionsBelow(root);
  bool narrowed = false;
  double points = 0.0;
  for (const Caption& caption : captions) {
    // Hidden captions do not set the shared size, but the second loop still gives it to them.
    if (!caption.widget->isVisibleTo(&root)) continue;
    const QFont fitted = FittedFont(caption.widget->font(), caption.text, caption.available);
    narrowed = narrowed || fitted.stretch() == QFont::Condensed;
    points = points == 0.0 ? fitted.pointSizeF() : std::min(points, fitted.pointSizeF());
  }
  // No visible caption means there is no size to share.
  if (points == 0.0) return;
  for (const Caption& caption : captions) {
    QFont font = caption.widget->font();
    if (narrowed) font.setStretch(QFont::Condensed);
    font.setPointSizeF(points);
    if (font != caption.widget->font()) caption.widget->setFont(font);
  }
}

void FitEntryToWidth(QLineEdit& edit, const QString& sample) {
  const QMargins margins = edit.textMargins();
  // The frame and the editor's own inner margin (about 2 pixels a side) are not room for text.
  const int frame = 2 * edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) + 4;
  FitFontToWidth(edit, sample, edit.width() - frame - margins.left() - margins.right());
}

}  // namespace gantry
