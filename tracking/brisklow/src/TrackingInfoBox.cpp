/*
 * A read-only, unwrapped text box that can still be selected from and tabbed through; SetText
 * keeps the text as given and shows it with CRLF turned into LF.
 */
#include "brisklow/TrackingInfoBox.h"

namespace gantry {

TrackingInfoBox::TrackingInfoBox(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFocusPolicy(Qt::StrongFocus);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(true);
}

void TrackingInfoBox::SetText(const QString& text) {
  // m_text keeps the caller's \r\n endings; only the shown copy is converted.
  m_text = text;
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  setPlainText(shown);
}

}  // namespace gantry
