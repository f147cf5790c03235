/*
 * Builds a named plain-text QLabel through MakeControl at the given place, top-aligned and, when
 * asked, right- rather than left-aligned.
 */
#include "rateswindow/WindowLayout.h"

#include <QLabel>

namespace gantry {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
                  bool rightAligned) {
  auto* label = MakeControl<QLabel>(parent, name, left, top, width, height);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setAlignment(rightAligned ? (Qt::AlignRight | Qt::AlignTop) : (Qt::AlignLeft | Qt::AlignTop));
  return label;
}

}  // namespace gantry
