/*
 * While an instance lives, the program's default sink shows real message boxes. An
 * application-wide event filter records each box's text when it is shown and posts its dismissal.
 * The destructor removes the filter and puts back the sink found at construction.
 */
#include "helpers/RealMessageBoxes.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "support/Sinks.h"

namespace gantry::testing {

void RealMessageBoxes::ClickReturn(QMessageBox& box) { QTest::keyClick(box.windowHandle(), Qt::Key_Return); }

void RealMessageBoxes::ReleaseThenPressReturn(QMessageBox& box) {
  QTest::keyRelease(box.windowHandle(), Qt::Key_Return);
  QTest::keyPress(box.windowHandle(), Qt::Key_Return);
}

RealMessageBoxes::RealMessageBoxes(Dismiss dismiss) : m_dismiss(std::move(dismiss)), m_previous(&Dialogs()) {
  SetDialogSink(nullptr);  // the program's own sink: a real modal QMessageBox
  qApp->installEventFilter(this);
}

RealMessageBoxes::~RealMessageBoxes() {
  qApp->removeEventFilter(this);
  SetDialogSink(m_previous);
}

bool RealMessageBoxes::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QMessageBox*>(watched);
  // A zero-delay timer runs once the box's modal loop spins; the QPointer and the visibility check
  // skip a box already closed or deleted by then.
  if (box != nullptr && event->type() == QEvent::Show && !event->spontaneous()) {
    m_texts << box->text();
    // Dismissed from the box's own event loop, once it is up.
    QTimer::singleShot(0, box, [this, guard = QPointer<QMessageBox>(box)] {
      if (guard != nullptr && guard->isVisible()) m_dismiss(*guard);
    });
  }
  return false;
}

}  // namespace gantry::testing
