#include "rateswindow/RatesWindowBase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>

#include "gantry/FormPostClient.h"
#include "support/BoxText.h"
#include "support/Sinks.h"
#include "support/Twips.h"
#include "support/VexoDummyRoutines.h"

namespace gantry {

namespace {
// Windows whose calculation runs; the pump hook stops the wait once one of them is asked to close.
QSet<RatesWindowBase*>& LiveWindows() {
  static QSet<RatesWindowBase*> windows;
  return windows;
}
}  // namespace

RatesWindowBase::RatesWindowBase(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  LiveWindows().insert(this);
  qApp->installEventFilter(this);
}

RatesWindowBase::~RatesWindowBase() { LiveWindows().remove(this); }

void RatesWindowBase::InstallEventPump() {
  SetProcessPumpHook([]() noexcept {
    try {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } catch (...) {
      return PumpAction::Stop;
    }
    for (RatesWindowBase* window : LiveWindows()) {
      if (window->ClosePending()) return PumpAction::Stop;
    }
    return PumpAction::GoOn;
  });
}

void RatesWindowBase::SetInnerSizeTwips(int width, int height) {
  setFixedSize(TwipsToPixels(width), TwipsToPixels(height));
}

void RatesWindowBase::Form_KeyDown(int keyCode, Qt::KeyboardModifiers /*shift*/) {
  EnterProcedure("Form_KeyDown");
  if (!m_keyDownBusy) {
    m_keyDownBusy = true;
    if (keyCode == 13 && m_calculateButton) m_calculateButton->click();
    m_keyDownBusy = false;
  }
  LeaveProcedure("Form_KeyDown");
}

void RatesWindowBase::SelectAllOnFocus(QLineEdit* box) { m_selectOnFocus.insert(box); }

void RatesWindowBase::TakeTextDrops(QLineEdit* box) {
  box->setAcceptDrops(true);
  m_dropRefusers.remove(box);
  m_dropTakers.insert(box);
}

void RatesWindowBase::RefuseDrops(QLineEdit* box) {
  box->setAcceptDrops(false);
  m_dropTakers.remove(box);
  m_dropRefusers.insert(box);
}

void RatesWindowBase::PrintWindowImage() {
  EnterProcedure("cmdPrint_Click");
  (void)Printer().PrintWindow(*this);  // a failure to print is ignored
  LeaveProcedure("cmdPrint_Click");
}

bool RatesWindowBase::BeginRun() {
  if (m_calculateBusy) return false;
  m_calculateBusy = true;
  return true;
}

void RatesWindowBase::StartRunUi() {
  SetDelayIndicator();
  m_focusBeforeRun = focusWidget();
  setEnabled(false);
}

void RatesWindowBase::EndRunUi() {
  setEnabled(true);
  // Qt drops the focus when it disables a window; give it back to the control that had it. To the user the control
  // never lost it, so this is no GotFocus: a box keeps its caret where the run left it (a text the run put there
  // shows from its start) instead of selecting its whole text.
  if (m_focusBeforeRun && m_focusBeforeRun->isVisible() && m_focusBeforeRun->isEnabled()) {
    m_givingFocusBack = true;
    m_focusBeforeRun->setFocus(Qt::OtherFocusReason);
    m_givingFocusBack = false;
  }
  m_focusBeforeRun = nullptr;
  ClearDelayIndicator();
  if (m_closePending && !m_calculateBusy) QTimer::singleShot(0, this, &QWidget::close);
}

void RatesWindowBase::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Placed once, at the first showing; the user's moves afterwards stand.
  if (!m_placed && !event->spontaneous()) {
    m_placed = true;
    CentreOnScreen();
  }
}

void RatesWindowBase::CentreOnScreen() {
  // The window opens centred on its screen, frame included where the window system draws one (its size is known
  // once the window exists). Placed explicitly, a window manager keeps the place; without one it is the place.
  const QScreen* where = screen();
  if (where == nullptr) return;
  const QRect area = where->availableGeometry();
  const QSize frame = frameGeometry().size();
  QPoint place = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frame, area).topLeft();
  // A window larger than the screen keeps its top left corner, and so its title bar, on the screen.
  place.setX(std::max(place.x(), area.left()));
  place.setY(std::max(place.y(), area.top()));
  move(place);
}

bool RatesWindowBase::event(QEvent* event) {
  // Activation is raised once, when the window first becomes the program's active window.
  if (event->type() == QEvent::WindowActivate && !m_activated) {
    m_activated = true;
    const bool result = QWidget::event(event);
    Form_Activate();
    return result;
  }
  return QWidget::event(event);
}

bool RatesWindowBase::PassedOnToParent(const QWidget* widget, const QKeyEvent* key) const {
  const KeyPressSeen& seen = m_keyInDelivery;
  return key == seen.event && seen.receiver != nullptr && widget != seen.receiver &&
         widget->isAncestorOf(seen.receiver) && key->key() == seen.key && key->modifiers() == seen.modifiers;
}

bool RatesWindowBase::HandleKeyPress(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // A key that a control ignores travels on to its parents as the same event: it is acted on only where it was
  // first delivered, whatever has the focus by then (a message box shown meanwhile leaves none).
  if (PassedOnToParent(widget, key)) return false;
  const KeyPressSeen pressed{event, widget, key->key(), key->modifiers()};
  m_keyInDelivery = pressed;
  m_latestKeyPress = pressed;
  if (widget->window() != this || key->isAutoRepeat()) return false;
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  Form_KeyDown(enter ? 13 : key->key(), key->modifiers());
  // Keys handled meanwhile (a message box's) are over; what follows is this press going on to the parents.
  m_keyInDelivery = pressed;
  return false;
}

bool RatesWindowBase::TakeKeyPress(const QWidget* widget, int qtKey) {
  if (widget == nullptr || m_latestKeyPress.receiver != widget || m_latestKeyPress.key != qtKey) return false;
  m_latestKeyPress = {};
  return true;
}

bool RatesWindowBase::HandleDrag(QLineEdit* box, QEvent* event) {
  const bool takes = m_dropTakers.contains(box);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (takes && drag->mimeData() != nullptr && drag->mimeData()->hasText()) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (takes && drop->mimeData() != nullptr && drop->mimeData()->hasText()) {
        const QByteArray name = (box->objectName() + QStringLiteral("_OLEDragDrop")).toLatin1();
        EnterProcedure(name.constData());
        SetBoxText(*box, drop->mimeData()->text());
        drop->acceptProposedAction();
        LeaveProcedure(name.constData());
      } else {
        drop->ignore();
      }
      return true;
    }
    default:
      return false;
  }
}

bool RatesWindowBase::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      return HandleKeyPress(watched, event);
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
      // Sent before a new press and after a press has been delivered: no press is travelling up any more.
      m_keyInDelivery = {};
      return false;
    case QEvent::FocusIn: {
      auto* box = qobject_cast<QLineEdit*>(watched);
      if (box != nullptr && m_selectOnFocus.contains(box) && !m_givingFocusBack) {
        const QByteArray name = (box->objectName() + QStringLiteral("_GotFocus")).toLatin1();
        EnterProcedure(name.constData());
        box->setSelection(0, static_cast<int>(box->text().size()));
        LeaveProcedure(name.constData());
      }
      return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* box = qobject_cast<QLineEdit*>(watched);
      if (box != nullptr && (m_dropTakers.contains(box) || m_dropRefusers.contains(box))) {
        return HandleDrag(box, event);
      }
      return false;
    }
    default:
      return false;
  }
}

void RatesWindowBase::closeEvent(QCloseEvent* event) {
  // A window never goes while one of its handlers waits in a request: the wait ends (the pump hook sees the
  // pending close) and the window closes once the handler has returned.
  if (m_calculateBusy) {
    m_closePending = true;
    event->ignore();
    return;
  }
  m_closePending = false;
  EnterProcedure("Form_QueryUnload");
  Form_QueryUnload();
  LeaveProcedure("Form_QueryUnload");
  event->accept();
}

}  // namespace gantry
