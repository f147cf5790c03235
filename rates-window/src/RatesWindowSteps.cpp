// The steps the domestic and the international windows share: form load, the run's closing steps, the grid's
// column layout and the release of the rates recordset.
#include <QGroupBox>
#include <QLabel>

#include "rateswindow/RatesControl.h"
#include "rateswindow/RatesWindowBase.h"
#include "support/DataGrid.h"
#include "support/HandlerError.h"
#include "support/Twips.h"
#include "support/VexoDummyRoutines.h"
#include "support/WebToolsSettings.h"

namespace gantry {

namespace {
constexpr std::uint32_t kFrameTextBgr = 0x800000;  // dark blue
}  // namespace

// A null control raises 429 instead of being configured; either way, an error on err after this
// step is reported under `failure` and cleared, so the caller goes on with err empty.
void RatesWindowBase::SetUpCodePage(RatesControl* control, HandlerError& err, const QString& failure) {
  if (control != nullptr) {
    (void)control->Config(QStringLiteral("CodePage=65001"), err);
  } else {
    err.Raise(429, QStringLiteral("The rates control could not be created."));
  }
  if (err.IsSet()) {
    ReportError(err, failure, DiagnosticMode());
    err.Clear();
  }
}

// The control is reset before the login is put. When the settings fail to load, their error number
// and text are raised on err, and neither values nor the login are touched; otherwise values gets
// the loaded settings for the caller.
void RatesWindowBase::ResetAndSendLogin(RatesControl& control, HandlerError& err, WebToolsValues& values) {
  control.Call(molvane::kReset, err);
  WebToolsSettings settings;
  if (settings.Load() != 0) {
    err.Raise(settings.LastErrorNumber(), settings.LastErrorDescription());
    return;
  }
  values = settings.Values();
  SendLogin(control, values, err);
}

// The three puts share err with no check between them, so a failing put does not stop the later
// ones; the server is HttpsPrefix(), the host, then the ShippingAPI.dll? path.
void RatesWindowBase::SendLogin(RatesControl& control, const WebToolsValues& values, HandlerError& err) {
  control.PutText(molvane::kUSPSUserId, values.userId, err);
  control.PutText(molvane::kUSPSPassword, values.password, err);
  control.PutText(molvane::kUSPSServer, HttpsPrefix() + values.host + QStringLiteral("/ShippingAPI.dll?"), err);
}

void RatesWindowBase::ColourFrameTitle(QGroupBox& frame) {
  // The controls in the frame would inherit its title colour: each keeps the text colours of the frame's parent,
  // set explicitly, so only the title turns dark blue.
  const QPalette normal = frame.parentWidget() != nullptr ? frame.parentWidget()->palette() : frame.palette();
  // Only direct children get the copied colours; Qt passes a widget's palette on to its own
  // children, which covers the controls deeper down.
  for (QWidget* child : frame.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    QPalette own = child->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        own.setColor(group, role, normal.color(group, role));
      }
    }
    child->setPalette(own);
  }
  QPalette framePalette = frame.palette();
  // Set after the children, whose explicitly set text roles keep them from taking this WindowText.
  framePalette.setColor(QPalette::WindowText, ColorFromBgr(kFrameTextBgr));
  frame.setPalette(framePalette);
}

// The redraw error is reported and cleared so that EndRunUi runs last in every case.
void RatesWindowBase::FinishRunUi(QLabel& status, DataGrid& grid, HandlerError& err) {
  status.setText(QStringLiteral("Note: All Days are approximate"));
  grid.SetRedraw(true);
  if (err.IsSet()) {
    ReportError(err, QStringLiteral("Unable to turn on redraw"), false);
    err.Clear();
  }
  EndRunUi();
}

void RatesWindowBase::ShowStatus(QLabel& status, const QString& text) {
  status.setText(text);
  UpdateStatus(text, true);
}

// All three columns are formatted before any is aligned; the first failure reports, for example,
// "Unable to align the Days column" and returns false, leaving the later columns as they were.
bool RatesWindowBase::FormatRateColumns(DataGrid& grid, HandlerError& err) {
  const auto fail = [&](const char* what, const char* column) {
    ReportError(err, QStringLiteral("Unable to %1 the %2 column").arg(QLatin1String(what), QLatin1String(column)),
                true);
    return false;
  };
  const std::pair<const char*, const char*> formats[] = {
      {"Retail", "####0.00"}, {"Commercial", "####0.00"}, {"Days", "##0"}};
  for (const auto& [column, format] : formats) {
    err.Take(grid.SetColumnFormat(QLatin1String(column), QLatin1String(format)), grid);
    if (err.IsSet()) return fail("format", column);
  }
  for (const char* column : {"Retail", "Commercial", "Days"}) {
    err.Take(grid.SetColumnAlignment(QLatin1String(column), kAlignRight), grid);
    if (err.IsSet()) return fail("align", column);
  }
  return true;
}

// Each width is the grid's visible width times the share, e.g. 0.25 of 800 gives 200; the loop
// does not stop on an error.
void RatesWindowBase::SetColumnShares(DataGrid& grid, HandlerError& err,
                                      std::span<const std::pair<const char*, double>> shares) {
  for (const auto& [column, share] : shares) {
    const auto width = static_cast<float>(grid.VisibleWidth() * share);
    err.Take(grid.SetColumnWidth(QLatin1String(column), width), grid);
  }
}

// A null pointer is left alone; an open recordset is closed, its result ignored, before the
// pointer is released.
void RatesWindowBase::DropRatesRecordset(RecordsetPtr& recordset) {
  if (!recordset) return;
  if (recordset->State() != Recordset::kStateClosed) (void)recordset->Close();
  recordset.reset();
}

}  // namespace gantry
