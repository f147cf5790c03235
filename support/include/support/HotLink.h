#pragma once
// The link label across a window that opens the maker's web site: plain, underlined text; a click, or Space
// while it has the focus, opens the target in the user's browser.
#include <QLabel>
#include <QString>

namespace gantry {

class HotLink : public QLabel {
  Q_OBJECT

 public:
  explicit HotLink(QWidget* parent = nullptr);

  void SetLink(const QString& link) { m_link = link; }
  [[nodiscard]] const QString& Link() const { return m_link; }

 signals:
  // Emitted before the link is opened; tests listen here instead of opening a browser.
  void Activated(const QString& link);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Open();

  QString m_link;
};

}  // namespace gantry
