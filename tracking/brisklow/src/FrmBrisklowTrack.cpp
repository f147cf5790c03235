// btnTrack_Click: the summary and then the detail of the number, over Pindrel1. Every step runs even when an
// earlier one failed, but for the requests when the settings were refused; the one report comes after both
// requests, and the list is filled in every case.
#include <QLineEdit>
#include <QTimer>

#include <cstdint>

#include "brisklow/EventListView.h"
#include "brisklow/FrmBrisklow.h"
#include "brisklow/PindrelMembers.h"
#include "brisklow/TrackingInfoBox.h"
#include "support/HandlerError.h"
#include "support/LateBound.h"
#include "support/VexoDummyRoutines.h"
#include "support/WebToolsSettings.h"

namespace gantry {

namespace pm = pindrel_member;

namespace {

constexpr int kFirstColumnTwips = 1600;

// The event's other columns, as sub-items 1 to 7.
constexpr DispId kSubItemMembers[] = {pm::kTrackEventDate,  pm::kTrackEventTime,    pm::kTrackEventCity,
                                      pm::kTrackEventState, pm::kTrackEventZipCode, pm::kTrackEventCompany,
                                      pm::kTrackEventOther};

// The Web Tools settings of this press. A refused or unreadable file is kept as the press's error, which then
// sends nothing: no request goes out with values the user did not choose.
bool PressSettings(HandlerError& err, WebToolsValues& values) {
  WebToolsSettings settings;
  if (settings.Load() != 0) {
    err.Raise(settings.LastErrorNumber(), settings.LastErrorDescription());
    return false;
  }
  values = settings.Values();
  return true;
}

}  // namespace

void FrmBrisklow::btnTrack_Click() {
  EnterProcedure("btnTrack_Click");
  ++m_pressesRunning;
  // Each press keeps its own error: a press made while this one waits reports its own failures only.
  HandlerError err;
  LateBound pindrel(err, m_pindrel1);

  SetScreenPointer(kPointerHourglass);

  pindrel.Call(pm::kReset);
  WebToolsValues settings;
  const bool settingsRead = PressSettings(err, settings);
  if (settingsRead) {
    pindrel.PutText(pm::kUSPSServer, QStringLiteral("https://") + settings.host + QStringLiteral("/ShippingAPI.dll?"));
    pindrel.PutText(pm::kUSPSUserId, settings.userId);
    pindrel.PutText(pm::kUSPSPassword, settings.password);
  }

  ListView1->ClearItems();

  pindrel.PutLong(pm::kRequestType, pm::kRtSummary);
  if (settingsRead) pindrel.Call(pm::kTrackShipment, {LateBound::TextVariant(txtTrackingNumber->text())});

  txtTrackingInfo->SetText(QString());
  const std::int32_t summaryCount = pindrel.GetLong(pm::kTrackEventCount);
  for (std::int32_t i = 0; i < summaryCount; ++i) {
    txtTrackingInfo->AppendText(pindrel.GetText(pm::kTrackEventStatus, i) + QStringLiteral("\r\n"));
  }

  ListView1->SetSorted(false);

  // The number is read again: an edit made while the summary request waited is what goes now.
  pindrel.PutLong(pm::kRequestType, pm::kRtDetail);
  if (settingsRead) pindrel.Call(pm::kTrackShipment, {LateBound::TextVariant(txtTrackingNumber->text())});

  const std::int32_t detailCount = pindrel.GetLong(pm::kTrackEventCount);
  if (err.IsSet() || detailCount < 1) {
    ReportError(err, QStringLiteral("Unable to locate tracking information for '") + txtTrackingNumber->text() +
                         QStringLiteral("'"),
                true);
  }

  const std::int32_t count = pindrel.GetLong(pm::kTrackEventCount);
  for (std::int32_t i = 0; i < count; ++i) {
    ListView1->AddItem(pindrel.GetText(pm::kTrackEventStatus, i));
    int subItem = 1;
    for (const DispId member : kSubItemMembers) {
      err.Take(ListView1->SetSubItem(i + 1, subItem++, pindrel.GetText(member, i)), *ListView1);
    }
    err.Take(ListView1->SetColumnWidthTwips(0, kFirstColumnTwips), *ListView1);
    err.Take(ListView1->SetView(kListViewReport), *ListView1);
  }

  ListView1->Refresh();
  SetScreenPointer(kPointerDefault);

  --m_pressesRunning;
  if (m_closePending && m_pressesRunning == 0) QTimer::singleShot(0, this, &QWidget::close);
  LeaveProcedure("btnTrack_Click");
}

}  // namespace gantry
