/*
 * Fills a line box and scrolls it to show its start.
 */
#include "support/BoxText.h"

#include <QLineEdit>
#include <QString>

namespace gantry {

void SetBoxText(QLineEdit& box, const QString& text) {
  box.setText(text);
  box.setCursorPosition(0);
}

}  // namespace gantry
