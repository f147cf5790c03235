// cmdCalculatePostage_Click: the re-entry guard, the country and weight checks, the package described to the
// rates control, the international rates request, one numbered row per named service, the country notes, the
// sort, the grid with its caption and column layout, and the common exit.
#include "ferrolinintl/FrmRatesIntl.h"

#include <QLabel>
#include <QLineEdit>

#include "ferrolinintl/NotesBox.h"
#include "rateswindow/RatesControl.h"
#include "rateswindow/RatesText.h"
#include "support/BoxText.h"
#include "support/DataGrid.h"
#include "support/VexoDummyRoutines.h"

namespace gantry {

using namespace molvane;

namespace {

constexpr char kUnitedKingdom[] = "Great Britain and Northern Ireland";

bool InputMessage(const char* prompt) {
  VexoBox(QString::fromLatin1(prompt), kMbOkOnly, QString::fromLatin1(kExecutableNameTitle));
  return false;
}

}  // namespace

void FrmRatesIntl::cmdCalculatePostage_Click() {
  EnterProcedure("cmdCalculatePostage_Click");
  if (!BeginRun()) {
    LeaveProcedure("cmdCalculatePostage_Click");
    return;
  }
  m_err.Clear();
  StartRunUi();
  const bool done = CheckCountry() && CheckWeight() && DescribePackage() && RequestRates() && FillRows() &&
                    FillNotes() && SortAndBind() && LayOutColumns();
  ClearCalculateBusy();
  if (!done) m_err.Clear();
  ClosingSteps();
  LeaveProcedure("cmdCalculatePostage_Click");
}

bool FrmRatesIntl::Fail(const QString& message) {
  ReportError(m_err, message, true);
  return false;
}

void FrmRatesIntl::ClosingSteps() {
  FinishRunUi(*lblStatus, *SSUltraGrid1, m_err);
}

void FrmRatesIntl::ShowStatus(const QString& text) {
  RatesWindowBase::ShowStatus(*lblStatus, text);
}

bool FrmRatesIntl::CheckCountry() {
  if (VexoLenB(txtCountry->text()) == 0) return InputMessage("You must specify a destination country");
  if (CountryIsUK(txtCountry->text())) SetBoxText(*txtCountry, QString::fromLatin1(kUnitedKingdom));
  SetBoxText(*txtCountry, ProperCase(txtCountry->text()));
  // The grid keeps its old rows until this run's are bound; switching redraw off cannot fail here.
  SSUltraGrid1->SetRedraw(false);
  return true;
}

bool FrmRatesIntl::CheckWeight() {
  const double weight = LeadingValue(txtPounds->text()) * 16 + LeadingValue(txtOunces->text());
  if (weight == 0) return InputMessage("Weight must be specified");
  return true;
}

bool FrmRatesIntl::DescribePackage() {
  // The ten calls, then one test. Nothing of a refused settings file is sent anywhere.
  RatesControl& c = *m_molvane;
  WebToolsValues settings;
  ResetAndSendLogin(c, m_err, settings);
  c.PutShort(kPackageCount, 1, m_err);
  c.PutText(kRecipientCountryCode, TrimBlanks(txtCountry->text()), m_err);
  c.PutTextAt(kPackageWeight, 0, WeightText(txtPounds->text(), txtOunces->text()), m_err);
  c.PutInt(kRequestedService, kStUnspecified, m_err);
  c.PutIntAt(kPackageSize, 0, 0, m_err);
  c.PutIntAt(kPackageType, 0, 0, m_err);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to set values for for control"));

  (void)c.Config(QStringLiteral("ShipmentSpecialServices=0x004000000000"), m_err);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to specify that commercial rates are required"));
  return true;
}

bool FrmRatesIntl::RequestRates() {
  ShowStatus(QStringLiteral("Obtaining International rates"));
  m_molvane->Call(kGetRates, m_err);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to calculate postage"));

  // A count that cannot be read counts as none.
  HandlerError countErr;
  const auto count = static_cast<std::int16_t>(m_molvane->GetInt(kServiceCount, countErr));
  if (countErr.IsSet() || count == 0) return InputMessage("No information obtained for the country specified");

  if (!CreateRatesRecordset(m_ratesRecordset, m_err, RatesForm::International)) {
    return Fail(QStringLiteral("Unable to create rates recordset"));
  }
  return true;
}

bool FrmRatesIntl::FillRows() {
  m_noCommercialRates = true;
  m_rowCounter = 0;
  const auto n = static_cast<std::int16_t>(m_molvane->GetInt(kServiceCount, m_err));
  for (std::int32_t i = 0; i < n; ++i) {
    if (!AddServiceRow(i)) return false;
  }
  return true;
}

bool FrmRatesIntl::AddServiceRow(int i) {
  RatesControl& c = *m_molvane;
  Recordset& rs = *m_ratesRecordset;
  // A description with nothing in it but the escaped marks gives no row; the numeric-reference marks are
  // removed only after that test.
  QString d = RemoveEscapedMarks(c.GetTextAt(kServiceTypeDescription, i, m_err));
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to obtain rates service class name %1").arg(i));
  if (VexoLenB(d) == 0) return true;
  ++m_rowCounter;
  m_err.Take(rs.AddNew(), rs);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to add record"));
  d = RemoveNumericMarks(d);

  const auto fieldFailed = [&](const char* field) {
    return Fail(QStringLiteral("Unable to add %1 %2(%3)").arg(QLatin1String(field)).arg(i).arg(d));
  };
  m_err.Take(rs.SetValue(QStringLiteral("Class"), d), rs);
  if (m_err.IsSet()) return fieldFailed("Class");
  const QString p = c.GetTextAt(kServiceListNetCharge, i, m_err);
  m_err.Take(rs.SetValue(QStringLiteral("Retail"), RetailColumn(p)), rs);
  if (m_err.IsSet()) return fieldFailed("Retail");
  const QString commercial = c.Config(QStringLiteral("CommercialRate[%1]").arg(i), m_err);
  if (!commercial.isEmpty() && commercial != u"0.00") m_noCommercialRates = false;
  m_err.Take(rs.SetValue(QStringLiteral("Commercial"), CommercialColumn(commercial, p)), rs);
  if (m_err.IsSet()) return fieldFailed("Commercial");
  const double days = LeadingValue(c.GetTextAt(kServiceCommitments, i, m_err));
  m_err.Take(rs.SetValue(QStringLiteral("Days"), NumberText(days)), rs);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to add Days"));
  m_err.Take(rs.SetValue(QStringLiteral("VexoID"), m_rowCounter), rs);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to add VexoID"));
  return true;
}

bool FrmRatesIntl::FillNotes() {
  struct Note {
    int dispid;
    const char* heading;
  };
  static constexpr Note kNotes[] = {{kAreasServed, "Areas Served:"}, {kCustomsForms, "Customs Forms:"},
                                    {kExpressMailInfo, "Express Mail:"}, {kRestrictions, "Restrictions:"},
                                    {kProhibitions, "Prohibitions:"},   {kObservations, "Observations:"}};
  const QString lineBreak = QStringLiteral("\r\n");
  txtNotes->SetText(QString());
  // No test of its own: a failed read stays pending for the next step's test.
  for (const Note& note : kNotes) {
    const QString text = m_molvane->GetText(note.dispid, m_err);
    if (VexoLenB(text) != 0) {
      txtNotes->AppendText(QString::fromLatin1(note.heading) + lineBreak + text + lineBreak + lineBreak);
    }
  }
  return true;
}

bool FrmRatesIntl::SortAndBind() {
  Recordset& rs = *m_ratesRecordset;
  m_err.Take(rs.SetSort(QStringLiteral("Commercial ASC")), rs);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to sort rates recordset"));
  m_err.Take(SSUltraGrid1->SetDataSource(&rs), *SSUltraGrid1);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to assign recordset to grid"));
  // The caption has no test of its own; the column format's test below reports its failure.
  const QString country = m_molvane->GetText(kRecipientCountryCode, m_err);
  SSUltraGrid1->SetCaption(QStringLiteral("International Rates (%1 returned) to ").arg(rs.RecordCount()) + country +
                           QStringLiteral(" - All costs in USD ($)"));
  return true;
}

bool FrmRatesIntl::LayOutColumns() {
  DataGrid& grid = *SSUltraGrid1;
  if (!FormatRateColumns(grid, m_err)) return false;
  for (const char* column : {"ServiceType", "VexoID"}) {
    if (!DiagnosticMode()) m_err.Take(grid.SetColumnHidden(QLatin1String(column), true), grid);
    if (m_err.IsSet()) return Fail(QStringLiteral("Unable to hide the %1 column").arg(QLatin1String(column)));
  }

  // Without any commercial price the Commercial column (which then repeats the list price) is hidden.
  const std::pair<const char*, double> fourColumns[] = {
      {"Class", 0.6}, {"Retail", 0.1}, {"Commercial", 0.2}, {"Days", 0.1}};
  const std::pair<const char*, double> threeColumns[] = {
      {"Class", 0.7}, {"Retail", 0.2}, {"Commercial", 0.0}, {"Days", 0.1}};
  SetColumnShares(grid, m_err, m_noCommercialRates ? threeColumns : fourColumns);
  if (m_noCommercialRates) m_err.Take(grid.SetColumnHidden(QStringLiteral("Commercial"), true), grid);
  if (m_err.IsSet()) return Fail(QStringLiteral("Unable to set column widths"));
  return true;
}

}  // namespace gantry
