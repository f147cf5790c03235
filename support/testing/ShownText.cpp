/*
 * Returns the text a user sees on a widget by trying its type in a fixed order, taking the label,
 * entry, button, group title, current combo entry or grid caption; any other widget gives an empty
 * string.
 */
#include "support/testing/ShownText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "support/DataGrid.h"

namespace gantry::testing {

QString ShownText(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* box = qobject_cast<QLineEdit*>(widget)) return box->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* frame = qobject_cast<QGroupBox*>(widget)) return frame->title();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  if (auto* grid = qobject_cast<DataGrid*>(widget)) return grid->Caption();
  return {};
}

}  // namespace gantry::testing
