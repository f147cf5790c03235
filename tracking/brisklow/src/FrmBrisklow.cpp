#include "brisklow/FrmBrisklow.h"

#include <gantry/ClassRegistry.h>
#include <gantry/ErrorInfo.h>
#include <gantry/FormPostClient.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

#include <utility>

#include "brisklow/EventListView.h"
#include "brisklow/MissingControl.h"
#include "brisklow/TrackingInfoBox.h"
#include "support/FitText.h"
#include "support/Fonts.h"
#include "support/HotLink.h"
#include "support/Twips.h"
#include "support/VexoDummyRoutines.h"

namespace gantry {
namespace {

constexpr int kInnerWidth = 7095;
constexpr int kInnerHeight = 4815;

// Windows alive now; the pump hook ends a wait once one of them was asked to close during a press.
QSet<FrmBrisklow*>& LiveWindows() {
  static QSet<FrmBrisklow*> windows;
  return windows;
}

template <class T, class... Args>
T* Make(QWidget* parent, const char* name, int left, int top, int width, int height, Args&&... args) {
  auto* widget = new T(std::forward<Args>(args)..., parent);
  widget->setObjectName(QString::fromLatin1(name));
  SetTwipsGeometry(*widget, left, top, width, height);
  return widget;
}

}  // namespace

FrmBrisklow::FrmBrisklow(const QString& progId, QWidget* parent) : QWidget(parent, Qt::Window) {
  LiveWindows().insert(this);
  setObjectName(QStringLiteral("frmBrisklow"));
  BuildLayout();
  FitCaptionsToWidths(*this);
  CreatePindrel(progId);
  Form_Load();
}

FrmBrisklow::~FrmBrisklow() { LiveWindows().remove(this); }

void FrmBrisklow::InstallEventPump() {
  SetProcessPumpHook([]() noexcept {
    try {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } catch (...) {
      return PumpAction::Stop;
    }
    for (const FrmBrisklow* window : LiveWindows()) {
      if (window->ClosePending()) return PumpAction::Stop;
    }
    return PumpAction::GoOn;
  });
}

void FrmBrisklow::BuildLayout() {
  resize(TwipsToPixels(kInnerWidth), TwipsToPixels(kInnerHeight));
  // The window's font, which every control without a font of its own takes; the list's column widths were
  // laid out for it.
  setFont(SansSerif(8.25, false));

  Frame1 = Make<QFrame>(this, "Frame1", 0, 0, 6855, 735);
  Frame1->setFrameShape(QFrame::StyledPanel);
  Frame1->setFrameShadow(QFrame::Sunken);
  Label4 = Make<QLabel>(Frame1, "Label4", 120, 240, 2175, 255, QStringLiteral("Delivery Confirmation Number:"));
  Label4->setTextFormat(Qt::PlainText);
  Label4->setAlignment(Qt::AlignRight | Qt::AlignTop);
  txtTrackingNumber = Make<QLineEdit>(Frame1, "txtTrackingNumber", 2400, 240, 3135, 285);
  btnTrack = Make<QPushButton>(Frame1, "btnTrack", 5760, 240, 975, 315, QStringLiteral("Track"));
  btnTrack->setFont(SansSerif(8.25, true));
  // No button is the default button: Enter in the number box starts nothing.
  btnTrack->setAutoDefault(false);
  btnTrack->setDefault(false);
  connect(btnTrack, &QPushButton::clicked, this, &FrmBrisklow::btnTrack_Click);

  SSHotLink1 = Make<HotLink>(this, "SSHotLink1", 0, 720, 6855, 375);
  txtTrackingInfo = Make<TrackingInfoBox>(this, "txtTrackingInfo", 0, 1320, 6855, 1695);
  const QStringList headers{QStringLiteral("Event"), QStringLiteral("Date"),    QStringLiteral("Time"),
                            QStringLiteral("City"),  QStringLiteral("State"),   QStringLiteral("Zip"),
                            QStringLiteral("Company"), QStringLiteral("Other Info")};
  const QList<int> widths{1600, 1440, 900, 1440, 600, 800, 1440, 1440};
  ListView1 = Make<EventListView>(this, "ListView1", 0, 3120, 6855, 1575, headers, widths);

  // The number can be typed as soon as the window opens.
  setTabOrder(txtTrackingNumber, btnTrack);
  setTabOrder(btnTrack, ListView1);
  setTabOrder(ListView1, SSHotLink1);
  setTabOrder(SSHotLink1, txtTrackingInfo);
  txtTrackingNumber->setFocus(Qt::OtherFocusReason);
}

void FrmBrisklow::CreatePindrel(const QString& progId) {
  const QByteArray name = progId.toUtf8();
  std::shared_ptr<IDispatchLike> object;
  (void)TakeErrorInfo();
  HResult hr = CreateObject(std::string_view(name.constData(), static_cast<std::size_t>(name.size())), object);
  if (Succeeded(hr) && object) {
    m_pindrel1 = std::move(object);
    return;
  }
  if (Succeeded(hr)) hr = kEPointer;
  const auto info = TakeErrorInfo();
  std::u16string description = u"The tracking control " + progId.toStdU16String() + u" could not be created";
  if (info && !info->description.empty()) description += u": " + info->description;
  m_pindrel1 = std::make_shared<MissingControl>(hr, std::move(description));
}

void FrmBrisklow::Form_Load() {
  EnterProcedure("Form_Load");
  setWindowTitle(QStringLiteral("USPS Brisklow - ") + Copyright());
  SSHotLink1->setText(QStringLiteral("Visit the Gantry web site for more shipping tools"));
  SetUpWebSiteLink();
  FollowInnerWidth();
  txtTrackingInfo->SetText(QString());
  LeaveProcedure("Form_Load");
}

void FrmBrisklow::Form_Resize() {
  EnterProcedure("Form_Resize");
  SetUpWebSiteLink();
  FollowInnerWidth();
  LeaveProcedure("Form_Resize");
}

void FrmBrisklow::SetUpWebSiteLink() {
  SSHotLink1->SetLink(HttpsPrefix() + WebSiteHost());
  QFont font = SSHotLink1->font();
  font.setUnderline(true);
  SSHotLink1->setFont(font);
}

void FrmBrisklow::FollowInnerWidth() {
  // Heights, the frame and the controls in it keep their design; a minimised window changes nothing.
  const int inner = width();
  if (inner <= 0) return;
  for (QWidget* widget : {static_cast<QWidget*>(SSHotLink1), static_cast<QWidget*>(ListView1),
                          static_cast<QWidget*>(txtTrackingInfo)}) {
    widget->setGeometry(0, widget->y(), inner, widget->height());
  }
}

void FrmBrisklow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void FrmBrisklow::closeEvent(QCloseEvent* event) {
  // A window never goes while a press waits in a request: the wait ends (the pump hook sees the pending
  // close) and the window closes once the press has returned.
  if (m_pressesRunning > 0) {
    m_closePending = true;
    event->ignore();
    return;
  }
  m_closePending = false;
  event->accept();
}

}  // namespace gantry
