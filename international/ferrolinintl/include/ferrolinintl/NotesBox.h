#pragma once
// The notes box: a multi-line text box with a vertical scroll bar that keeps its text exactly as given (line
// breaks as CR LF), while showing it with ordinary line breaks. Locked, it can be read, selected and scrolled,
// not changed.
#include <QPlainTextEdit>
#include <QString>

namespace gantry {

class NotesBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit NotesBox(QWidget* parent = nullptr);

  // The text as set, character for character.
  [[nodiscard]] const QString& Text() const { return m_text; }
  void SetText(const QString& text);
  void AppendText(const QString& more) { SetText(m_text + more); }
  void SetLocked(bool locked);
  [[nodiscard]] bool Locked() const { return isReadOnly(); }

 private:
  QString m_text;
};

}  // namespace gantry
