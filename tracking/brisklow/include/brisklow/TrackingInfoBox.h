#pragma once
// txtTrackingInfo: a multi-line box with both scroll bars that the user can read and select from but not type
// into. Its text is kept exactly as set, line breaks as carriage return and line feed; the box shows it with
// its lines unwrapped.
#include <QPlainTextEdit>
#include <QString>

namespace gantry {

class TrackingInfoBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TrackingInfoBox(QWidget* parent = nullptr);

  void SetText(const QString& text);
  void AppendText(const QString& text) { SetText(m_text + text); }
  [[nodiscard]] const QString& Text() const { return m_text; }

 private:
  QString m_text;
};

}  // namespace gantry
