#include "rateswindow/WindowLayout.h"

#include <QLabel>

namespace gantry {

QFont SansSerif(double points, bool bold) {
  QFont font(QStringLiteral("MS Sans Serif"));
  // Narrow sans-serif faces first, so the captions fit the layout's fixed widths where that face is missing.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                    QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans Condensed")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
                  bool rightAligned) {
  auto* label = MakeControl<QLabel>(parent, name, left, top, width, height);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setAlignment(rightAligned ? (Qt::AlignRight | Qt::AlignTop) : (Qt::AlignLeft | Qt::AlignTop));
  return label;
}

}  // namespace gantry
