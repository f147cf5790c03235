#include "support/FitText.h"

#include <algorithm>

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

constexpr double kSmallestPoints = 6.0;

int TextWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

}  // namespace

void FitFontToWidth(QWidget& widget, const QString& text, int available) {
  if (text.isEmpty() || available <= 0) return;
  QFont font = widget.font();
  if (TextWidth(font, text) <= available) return;
  font.setStretch(QFont::Condensed);
  while (TextWidth(font, text) > available && font.pointSizeF() > kSmallestPoints)
    font.setPointSizeF(std::max(kSmallestPoints, font.pointSizeF() - 0.25));
  widget.setFont(font);
}

void FitCaptionsToWidths(QWidget& root) {
  for (QLabel* label : root.findChildren<QLabel*>()) {
    if (label->wordWrap() || label->textFormat() == Qt::RichText) continue;
    FitFontToWidth(*label, label->text(), label->contentsRect().width() - 2 * label->margin());
  }
  for (QCheckBox* box : root.findChildren<QCheckBox*>()) {
    const QStyle* style = box->style();
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                          style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    FitFontToWidth(*box, box->text(), box->width() - indicator);
  }
}

void FitEntryToWidth(QLineEdit& edit, const QString& sample) {
  const QMargins margins = edit.textMargins();
  // The frame and the editor's own inner margin (about 2 pixels a side) are not room for text.
  const int frame = 2 * edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) + 4;
  FitFontToWidth(edit, sample, edit.width() - frame - margins.left() - margins.right());
}

}  // namespace gantry
