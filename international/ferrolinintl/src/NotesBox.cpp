#include "ferrolinintl/NotesBox.h"

#include <QScrollBar>
#include <QSignalBlocker>

namespace gantry {

namespace {
// What the box shows: every CR LF, and any lone CR, as one line break.
QString DisplayForm(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(u'\r', u'\n');
  return shown;
}
}  // namespace

NotesBox::NotesBox(QWidget* parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setTabChangesFocus(true);
  // The user's own typing (while unlocked) becomes the kept text, with CR LF line breaks.
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    m_text = toPlainText();
    m_text.replace(u'\n', QStringLiteral("\r\n"));
  });
}

void NotesBox::SetText(const QString& text) {
  m_text = text;
  const QSignalBlocker block(this);
  setPlainText(DisplayForm(text));
}

void NotesBox::SetLocked(bool locked) {
  setReadOnly(locked);
  // Read-only still lets the user select with mouse and keys and scroll.
  if (locked) setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

}  // namespace gantry
