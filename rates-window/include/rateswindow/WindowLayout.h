#pragma once
// Building the rates windows' controls from their layout data: places and sizes in twips.
#include <QString>
#include <QWidget>

#include "support/Twips.h"

class QLabel;

namespace gantry {

// A new control of kind W named `name` inside `parent`, placed in twips.
template <class W>
W* MakeControl(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  SetTwipsGeometry(*widget, left, top, width, height);
  return widget;
}

// A plain-text label, top-aligned, right-aligned when asked.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
                  bool rightAligned);

}  // namespace gantry
