#include "support/HotLink.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

namespace gantry {

HotLink::HotLink(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void HotLink::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Open();
  QLabel::mouseReleaseEvent(event);
}

void HotLink::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    Open();
    return;
  }
  QLabel::keyPressEvent(event);
}

void HotLink::Open() {
  emit Activated(m_link);
  const QUrl url(m_link, QUrl::StrictMode);
  // Only a web address opens; a setting that names anything else is not handed to the desktop.
  if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) {
    QDesktopServices::openUrl(url);
  }
}

}  // namespace gantry
