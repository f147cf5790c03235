// The second half of cmdCalculatePostage_Click: the shipping-times pass per mail class, the sort, the removal of
// the pick-up and Sunday/holiday services, the grid's binding and column layout.
#include "ferrolin/FrmRates.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStringList>

#include "rateswindow/RatesControl.h"
#include "rateswindow/RatesText.h"
#include "support/DataGrid.h"
#include "support/VexoDummyRoutines.h"

namespace gantry {

using namespace molvane;

bool FrmRates::ShippingTimes() {
  // With transit off, every row keeps the "n/a" that AddServiceRow wrote.
  if (!m_calculateTransit) return true;
  // The class list: each class once, in the order of first appearance; First-Class rows get the Priority days.
  QString classList;
  const auto n = static_cast<std::int16_t>(m_molvane->GetInt(kServiceCount, m_err));
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t t = m_molvane->GetIntAt(kServiceType, i, m_err);
    if (m_err.IsSet()) return Fail(QStringLiteral("Unable to get service type %1").arg(i));
    const QString entry = QString::number(t) + u';';
    // First-Class gets no pass of its own, because WriteDays fills the First-Class rows during the
    // Priority pass.
    if (t != kStUnspecified && t != kStFirstClass && !classList.contains(entry, Qt::CaseSensitive)) {
      classList += entry;
    }
  }
  // Each entry ends in ';', so the split leaves an empty last piece: "5;7;" gives "5", "7" and "".
  // The length test below skips that empty piece.
  const QStringList pieces = classList.split(u';');
  for (int j = 0; j < pieces.size(); ++j) {
    if (VexoLenB(pieces[j]) == 0) continue;
    if (!ClassPass(j, pieces[j])) return false;
  }
  // Each WriteDays leaves its filter on the recordset. Clearing it here lets the sort and binding
  // in SortFilterAndBind see every row.
  m_err.Take(m_ratesRecordset->ClearFilter(), *m_ratesRecordset);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to clear filter on recordset"));
  return true;
}

bool FrmRates::ClassPass(int j, const QString& piece) {
  bool ok = false;
  // A piece that does not parse raises m_err itself, so the test on the next line reports it like
  // a control failure.
  const std::int32_t t = piece.toInt(&ok);
  if (!ok) m_err.Raise(13, QStringLiteral("Type mismatch"));
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to assign service type %1").arg(j));

  RatesControl& c = *m_molvane;
  // Each pass resets the control and asks for one class, with package size and type 0. After that,
  // the control's service count and indices describe this class's answer, not the rows FillRows
  // wrote.
  c.Call(kReset, m_err);
  SendLogin(c, m_webTools, m_err);
  c.PutText(kRecipientZipCode, TrimBlanks(txtToZip->text()), m_err);
  c.PutText(kSenderZipCode, TrimBlanks(txtFromZip->text()), m_err);
  c.PutInt(kRequestedService, t, m_err);
  c.PutTextAt(kPackageWeight, 0, WeightText(), m_err);
  c.PutIntAt(kPackageSize, 0, 0, m_err);
  c.PutIntAt(kPackageType, 0, 0, m_err);
  c.PutBool(kMachinable, chkMachinable->checkState() == Qt::Checked, m_err);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to initialise USPS control for transit times"));

  ShowStatus(QStringLiteral("Obtaining transit times for class %1").arg(t));
  c.Call(kGetRates, m_err);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to calculate transit time postage"));
  c.Call(kGetShippingTime, m_err);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to get shipping time for %1").arg(t));

  // m counts the services in this class's answer, not the rows of the recordset.
  const auto m = static_cast<std::int16_t>(c.GetInt(kServiceCount, m_err));
  for (std::int32_t k = 0; k < m; ++k) {
    if (!WriteDays(k)) return false;
  }
  return true;
}

bool FrmRates::WriteDays(int k) {
  RatesControl& c = *m_molvane;
  Recordset& rs = *m_ratesRecordset;
  const QString d = CleanServiceDescription(c.GetTextAt(kServiceTypeDescription, k, m_err));
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to obtain transit time service class name %1").arg(k));
  // A description with nothing left after cleaning would match every row: it names no class.
  if (d.isEmpty()) return true;

  // The rows whose Class begins with the description (and for Priority, the First-Class rows too). The
  // description is matched as literal text, whatever characters it holds.
  RecordFilter filter;
  (void)filter.Or(QStringLiteral("Class"), d, LikeMatch::StartsWith);
  // The Priority description also selects the First-Class rows, because ShippingTimes gave
  // First-Class no pass of its own.
  if (c.GetIntAt(kServiceType, k, m_err) == kStPriority) {
    (void)filter.Or(QStringLiteral("Class"), QStringLiteral("First-Class"), LikeMatch::StartsWith);
  }
  m_err.Take(rs.SetFilter(filter), rs);
  if (m_err.IsSet()) return Fail(QStringLiteral("Error locating %1 in  USPS recordset").arg(d));

  // kDays is read with no service index. Every row matched by this filter gets whatever value the
  // control returns for that call.
  while (!rs.Eof()) {
    const double days = LeadingValue(c.GetText(kDays, m_err));
    m_err.Take(rs.SetValue(QStringLiteral("Days"), NumberText(days)), rs);
    if (m_err.IsSet()) return Fail(QStringLiteral("Unable to store shipping time for %1").arg(d));
    m_err.Take(rs.MoveNext(), rs);
    if (m_err.IsSet()) {
      return Fail(QStringLiteral("Unable to move to next recor while adding times for %1").arg(d));
    }
  }
  return true;
}

bool FrmRates::SortFilterAndBind() {
  Recordset& rs = *m_ratesRecordset;
  m_err.Take(rs.SetSort(QStringLiteral("Commercial ASC")), rs);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to sort rates recordset"));
  // A failure to remove the pick-up and Sunday/holiday services is dropped. m_err is cleared and
  // the run goes on with those rows still shown.
  if (!FilterHoldSundayHoliday(&rs, m_err)) m_err.Clear();

  m_err.Take(SSUltraGrid1->SetDataSource(&rs), *SSUltraGrid1);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to assign recordset to grid"));
  // The caption built by RequestRates appears only here, once the grid is bound to this run's
  // rows.
  SSUltraGrid1->SetCaption(m_pendingCaption);
  return true;
}

bool FrmRates::LayOutColumns() {
  DataGrid& grid = *SSUltraGrid1;
  if (!FormatRateColumns(grid, m_err)) return false;
  // The column is hidden unless DiagnosticMode() is true.
  m_err.Take(grid.SetColumnHidden(QStringLiteral("ServiceType"), !DiagnosticMode()), grid);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to hide the ServiceType column"));

  // The shares add up to the whole grid width: 0.6 + 0.1 + 0.2 + 0.1 = 1.0.
  const std::pair<const char*, double> widths[] = {
      {"Class", 0.6}, {"Retail", 0.1}, {"Commercial", 0.2}, {"Days", 0.1}};
  SetColumnShares(grid, m_err, widths);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to set column widths"));
  return true;
}

}  // namespace gantry
