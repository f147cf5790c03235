// cmdCalculatePostage_Click up to the rows of the rates recordset: the re-entry guard, the input checks, the
// package description, the domestic rates request, one row per service, and the common exit.
#include "ferrolin/FrmRates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "rateswindow/RatesControl.h"
#include "rateswindow/RatesText.h"
#include "support/DataGrid.h"
#include "support/VexoDummyRoutines.h"
#include "support/UserSettings.h"
#include "support/WebToolsSettings.h"

namespace gantry {

using namespace molvane;

namespace {
// Container codes of the container selector's entries.
constexpr std::int32_t kContainerCodes[] = {0, 4, 18, 26, 27, 21, 19};
}  // namespace

void FrmRates::cmdCalculatePostage_Click() {
  EnterProcedure("cmdCalculatePostage_Click");
  // BeginRun is the re-entry guard. A click during a run ends here, before anything of the running
  // calculation is cleared.
  if (!BeginRun()) {
    LeaveProcedure("cmdCalculatePostage_Click");
    return;
  }
  m_err.Clear();
  // The caption is cleared so that a run failing before RequestRates cannot bind an earlier run's
  // caption. RequestRates builds it afresh.
  m_pendingCaption.clear();
  StartRunUi();
  // Redraw stays off while the rows are written. ClosingSteps passes the grid to FinishRunUi on
  // both the success and the failure path.
  SSUltraGrid1->SetRedraw(false);
  // The && chain stops at the first step that returns false, so later steps never run on a
  // recordset left half built. Every step reports its own failure, either through Fail or through
  // a message box.
  const bool done = CheckInput() && DescribePackage() && RequestRates() && FillRows() && ShippingTimes() &&
                    SortFilterAndBind() && LayOutColumns();
  if (done) {
    // The grid shows this run's rows: remember the From ZIP code for the next start. Writing the store syncs it
    // to disk, so a value already stored is not written again.
    const QString fromZip = txtFromZip->text();
    if (GetUserSetting(QStringLiteral("FromZIP")) != fromZip && !SaveUserSetting(QStringLiteral("FromZIP"), fromZip)) {
      // A failed save does not undo the run. The rows stay shown, and clearing m_err means
      // ClosingSteps gets no error from the save.
      m_err.Raise(kSettingsErrIo, QStringLiteral("The per-user settings could not be written."));
      ReportError(m_err, QStringLiteral("Unable to save the From ZIP code"), false);
      m_err.Clear();
    }
    ClearCalculateBusy();
  } else {
    // On failure the message has already been shown by Fail or a message box. Clearing m_err here
    // keeps it from reaching FinishRunUi a second time.
    CommonExit();
  }
  ClosingSteps();
  LeaveProcedure("cmdCalculatePostage_Click");
}

bool FrmRates::Fail(const QString& message) {
  // Returning false lets each step end with `return Fail(...)`, which both reports the error and
  // leaves through the && chain.
  ReportError(m_err, message, true);
  return false;
}

void FrmRates::CommonExit() {
  ClearCalculateBusy();
  m_err.Clear();
}

void FrmRates::ClosingSteps() {
  FinishRunUi(*lblStatus, *SSUltraGrid1, m_err);
}

void FrmRates::ShowStatus(const QString& text) {
  RatesWindowBase::ShowStatus(*lblStatus, text);
}

// The same weight text goes into DescribePackage and into each ClassPass, so every request made in
// one run carries the same weight.
QString FrmRates::WeightText() const { return gantry::WeightText(txtPounds->text(), txtOunces->text()); }

// The checks run in order: From ZIP length, From ZIP digits, weight, To ZIP length, To ZIP digits.
// The first failure shows one box and returns false without setting m_err.
bool FrmRates::CheckInput() {
  const auto box = [](const char* prompt) {
    VexoBox(QString::fromLatin1(prompt), kMbOkOnly, QString::fromLatin1(kExecutableNameTitle));
    return false;
  };
  if (TrimBlanks(txtFromZip->text()).size() != 5) return box("From ZIP code must be 5 digits long");
  if (!IsNumericText(txtFromZip->text())) return box("From ZIP must be numeric");
  // The weight is counted in ounces. For example, "1" pound and "4" ounces give 1 × 16 + 4 = 20.
  // "0" and "0" give 0, which is refused.
  const double weight = LeadingValue(txtPounds->text()) * 16 + LeadingValue(txtOunces->text());
  if (weight == 0) return box("The weight specified was 0 - Weight must be specified");
  if (TrimBlanks(txtToZip->text()).size() != 5) return box("To ZIP code must be 5 digits long");
  if (!IsNumericText(txtToZip->text())) return box("To ZIP must be numeric");
  return true;
}

bool FrmRates::DescribePackage() {
  // Step 8: the nine calls, then one test.
  RatesControl& c = *m_molvane;
  // Nothing of a refused settings file is sent anywhere: the test below ends the run.
  ResetAndSendLogin(c, m_err, m_webTools);
  c.PutText(kRecipientZipCode, TrimBlanks(txtToZip->text()), m_err);
  c.PutText(kSenderZipCode, TrimBlanks(txtFromZip->text()), m_err);
  c.PutTextAt(kPackageWeight, 0, WeightText(), m_err);
  c.PutIntAt(kPackageSize, 0, cmboPackageSize->currentIndex(), m_err);
  c.PutBool(kMachinable, chkMachinable->checkState() == Qt::Checked, m_err);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to set values for for control"));

  c.Config(QStringLiteral("ShipmentSpecialServices=0x004000000000"), m_err);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to specify that commercial rates are required"));

  const int service = cmboServiceType->currentIndex();
  // For example, "Priority" (index 3) sends 3 + 69 = 72, while "All" (index 0) sends kStOnline.
  c.PutInt(kRequestedService, service == 0 ? kStOnline : service + 69, m_err);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to set service type %1").arg(service));

  const int container = cmboContainer->currentIndex();
  // currentIndex is -1 when no entry is selected. The bounds test then sends no container, and
  // m_err keeps only what earlier calls left in it.
  if (container >= 0 && container < static_cast<int>(std::size(kContainerCodes))) {
    c.PutIntAt(kPackageType, 0, kContainerCodes[container], m_err);
  }
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to set container type %1").arg(container));
  return true;
}

bool FrmRates::RequestRates() {
  ShowStatus(QStringLiteral("Obtaining domestic rates"));
  m_molvane->Call(kGetRates, m_err);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to calculate postage"));

  HandlerError countErr;
  // The count is read with its own error object. A failed read or a count of zero therefore shows
  // the ZIP message box instead of a Fail report, and returns with m_err unset.
  const auto count = static_cast<std::int16_t>(m_molvane->GetInt(kServiceCount, countErr));
  if (countErr.IsSet() || count == 0) {
    VexoBox(QStringLiteral("No information obtained for the ZIP codes specified - ") + txtFromZip->text() +
                QStringLiteral("/") + txtToZip->text(),
            kMbOkOnly, QString::fromLatin1(kExecutableNameTitle));
    return false;
  }

  // The caption is built now; the grid shows it only together with this run's rows. A failure to read the
  // zone goes unreported.
  HandlerError zoneErr;
  m_pendingCaption = QStringLiteral("To ZIP ") + txtToZip->text() + QStringLiteral(" - Postal Zone: ") +
                     m_molvane->GetText(kPostalZone, zoneErr) + QStringLiteral(" - All costs in USD ($)");

  // FillRows and every later step dereference m_ratesRecordset, and they run only after this call
  // succeeds.
  if (!CreateRatesRecordset(m_ratesRecordset, m_err, RatesForm::Domestic)) {
    return Fail(QStringLiteral("Unable to create rates recordset"));
  }
  return true;
}

bool FrmRates::FillRows() {
  // The count is read again from the answer to kGetRates. Each row index i matches the control's
  // service index i.
  const auto n = static_cast<std::int16_t>(m_molvane->GetInt(kServiceCount, m_err));
  for (std::int32_t i = 0; i < n; ++i) {
    if (!AddServiceRow(i)) return false;
  }
  return true;
}

bool FrmRates::AddServiceRow(int i) {
  RatesControl& c = *m_molvane;
  Recordset& rs = *m_ratesRecordset;
  // AddNew makes a new current row, which the SetValue calls below fill one field at a time.
  m_err.Take(rs.AddNew(), rs);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to add record %1").arg(i));

  // The cleaned name becomes Class. WriteDays later matches Class by its start against a
  // description cleaned its own way.
  QString d = RemoveEscapedMarks(c.GetTextAt(kServiceTypeDescription, i, m_err));
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to obtain rates service class name %1").arg(i));
  d = RemoveNumericMarks(d);

  const auto fieldFailed = [&](const char* field) {
    return Fail(QStringLiteral("Unable to add %1 %2(%3)").arg(QLatin1String(field)).arg(i).arg(d));
  };
  m_err.Take(rs.SetValue(QStringLiteral("Class"), d), rs);
  if (m_err.IsSet()) return fieldFailed("Class");
  const std::int32_t type = c.GetIntAt(kServiceType, i, m_err);
  // ServiceType is stored for every row. LayOutColumns shows it only in diagnostic mode.
  m_err.Take(rs.SetValue(QStringLiteral("ServiceType"), type), rs);
  if (m_err.IsSet()) return fieldFailed("ServiceType");
  const QString p = c.GetTextAt(kServiceListNetCharge, i, m_err);
  m_err.Take(rs.SetValue(QStringLiteral("Retail"), RetailColumn(p)), rs);
  if (m_err.IsSet()) return fieldFailed("Retail");
  // The commercial rate comes from a per-index Config query. CommercialColumn also receives the
  // list charge p.
  const QString commercial = c.Config(QStringLiteral("CommercialRate[%1]").arg(i), m_err);
  m_err.Take(rs.SetValue(QStringLiteral("Commercial"), CommercialColumn(commercial, p)), rs);
  if (m_err.IsSet()) return fieldFailed("Commercial");
  // Every row starts with "n/a". A row keeps it when transit is off or when no class pass matches
  // its Class.
  m_err.Take(rs.SetValue(QStringLiteral("Days"), QStringLiteral("n/a")), rs);
  if (m_err.IsSet()) return fieldFailed("Days");
  return true;
}

}  // namespace gantry
