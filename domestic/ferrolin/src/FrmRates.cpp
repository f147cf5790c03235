/*
 * Builds and starts frmRates. The constructor makes every control at a fixed place, fits the
 * captions and ZIP boxes, and then runs Form_Load. Form_Load sets the defaults, hides the
 * package-size, service-type and container selectors with their captions, sets up the grid and the
 * web-site link, and restores the saved From ZIP code. The transit check box keeps
 * m_calculateTransit in step, and the shipping-times pass of each calculation reads that flag.
 * Form_QueryUnload drops the rates recordset that the last calculation built.
 */
#include "ferrolin/FrmRates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "rateswindow/RatesControl.h"
#include "rateswindow/RatesWindowLook.h"
#include "rateswindow/WindowLayout.h"
#include "support/BoxText.h"
#include "support/DataGrid.h"
#include "support/FitText.h"
#include "support/Fonts.h"
#include "support/HotLink.h"
#include "support/Twips.h"
#include "support/UserSettings.h"
#include "support/VexoDummyRoutines.h"

namespace gantry {

namespace {

// The inner size goes to SetInnerSizeTwips and also to the grid and link setup in Form_Load, so
// those widths follow the same window width.
constexpr int kInnerWidth = 8250;
constexpr int kInnerHeight = 8325;

}  // namespace

// The order of steps matters: BuildLayout must create every control before the fitting calls and
// Form_Load use them, and the even fitting must come after Form_Load.
FrmRates::FrmRates(std::unique_ptr<RatesControl> control, QWidget* parent)
    : RatesWindowBase(parent), m_molvane(std::move(control)) {
  setObjectName(QStringLiteral("frmRates"));
  BuildLayout();
  FitCaptionsToWidths(*this);
  // The sample "99999" sizes each ZIP box to five digits, which is the length that CheckInput
  // demands.
  FitEntryToWidth(*txtFromZip, QStringLiteral("99999"));
  FitEntryToWidth(*txtToZip, QStringLiteral("99999"));
  Form_Load();
  // Once the load has hidden the selectors' captions, the frame's shown captions get one even size.
  FitCaptionsEvenly(*fraPackage);
}

// The destructor is defaulted here, where RatesControl is a complete type, so the unique_ptr can
// delete the control the window owns.
FrmRates::~FrmRates() = default;

// BuildPackageFrame runs first because the connections, drop rules and tab order below use the
// frame's entries, check boxes and combo boxes, which stay null until it has run.
void FrmRates::BuildLayout() {
  SetInnerSizeTwips(kInnerWidth, kInnerHeight);
  setFont(SansSerif(9.75, true));
  BuildPackageFrame();

  cmdCalculatePostage = MakeControl<QPushButton>(this, "cmdCalculatePostage", 3038, 2040, 2175, 375);
  cmdCalculatePostage->setText(QStringLiteral("Calculate Postage"));
  cmdCalculatePostage->setFont(SansSerif(8.25, true));
  cmdCalculatePostage->setAutoDefault(false);
  cmdPrint = MakeControl<QPushButton>(this, "cmdPrint", 7200, 2160, 975, 255);
  cmdPrint->setText(QStringLiteral("Print"));
  cmdPrint->setFont(SansSerif(9.75, false));
  cmdPrint->setAutoDefault(false);
  SSHotLink1 = MakeControl<HotLink>(this, "SSHotLink1", 0, 2640, 8175, 375);
  SSUltraGrid1 = MakeControl<DataGrid>(this, "SSUltraGrid1", 120, 3240, 8055, 4575);
  lblStatus = MakeLabel(this, "lblStatus", QString(), 120, 8040, 8055, 255, false);
  lblStatus->setFont(SansSerif(9.75, false));

  // cmdCalculatePostage_Click is also a public slot, so a run can be started without the button.
  connect(cmdCalculatePostage, &QPushButton::clicked, this, &FrmRates::cmdCalculatePostage_Click);
  connect(cmdPrint, &QPushButton::clicked, this, &FrmRates::cmdPrint_Click);
  // stateChanged also fires on changes made in code, so the setChecked(true) in Form_Load reaches
  // chkCalculateTransit_Click as well.
  connect(chkCalculateTransit, &QCheckBox::stateChanged, this, &FrmRates::chkCalculateTransit_Click);
  SetCalculateButton(cmdCalculatePostage);
  for (QLineEdit* box : {txtFromZip, txtToZip, txtPounds, txtOunces}) SelectAllOnFocus(box);
  TakeTextDrops(txtFromZip);
  TakeTextDrops(txtToZip);
  RefuseDrops(txtPounds);
  RefuseDrops(txtOunces);

  // Qt passes over hidden widgets when moving focus, so Tab skips the three selectors that
  // Form_Load hides. setTabOrder chains each pair of neighbours, so these 13 widgets take 12
  // calls.
  QWidget* order[] = {txtFromZip,          txtToZip,           txtPounds,       txtOunces,
                      cmboPackageSize,     cmboServiceType,    cmboContainer,   chkMachinable,
                      chkCalculateTransit, cmdCalculatePostage, SSUltraGrid1->Table(), cmdPrint,
                      SSHotLink1};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void FrmRates::BuildPackageFrame() {
  fraPackage = MakeControl<QGroupBox>(this, "fraPackage", 120, 0, 8055, 1935);
  fraPackage->setTitle(QStringLiteral("Package Information:"));
  fraPackage->setFont(SansSerif(8.25, false));

  // The controls in the frame keep the window's font and text colour; only the frame's title is dark blue. They sit
  // on a panel over the whole frame that carries the window's font, so each takes it as it is made: a font set on a
  // combo box afterwards makes Qt build its hidden drop-down list at once, and every disabling and enabling of the
  // window during a calculation would then pass through those widgets as well.
  auto* f = new QWidget(fraPackage);
  // The panel covers the frame's whole rectangle, so each child's position counts from the frame's
  // corner. Each child takes the window's font, not the frame's 8.25-point one.
  f->setGeometry(fraPackage->rect());
  f->setFont(font());
  Label3 = MakeLabel(f, "Label3", QStringLiteral("From Zip:"), 720, 360, 735, 255, true);
  txtFromZip = MakeControl<QLineEdit>(f, "txtFromZip", 1560, 360, 615, 285);
  Label4 = MakeLabel(f, "Label4", QStringLiteral("To Zip:"), 720, 720, 735, 255, true);
  txtToZip = MakeControl<QLineEdit>(f, "txtToZip", 1560, 720, 615, 285);
  Label5 = MakeLabel(f, "Label5", QStringLiteral("Package Weight:"), 120, 1080, 1335, 255, true);
  txtPounds = MakeControl<QLineEdit>(f, "txtPounds", 1560, 1080, 375, 285);
  SetBoxText(*txtPounds, QStringLiteral("0"));
  Label1 = MakeLabel(f, "Label1", QStringLiteral(" Lbs"), 1920, 1125, 375, 255, false);
  txtOunces = MakeControl<QLineEdit>(f, "txtOunces", 2280, 1080, 375, 285);
  SetBoxText(*txtOunces, QStringLiteral("0"));
  Label2 = MakeLabel(f, "Label2", QStringLiteral(" Oz"), 2640, 1125, 255, 255, false);
  chkMachinable = MakeControl<QCheckBox>(f, "chkMachinable", 120, 1560, 1215, 255);
  chkMachinable->setText(QStringLiteral("Machinable"));
  chkMachinable->setChecked(true);
  chkCalculateTransit = MakeControl<QCheckBox>(f, "chkCalculateTransit", 1560, 1560, 2295, 255);
  chkCalculateTransit->setText(QStringLiteral("Calculate Shipping Times"));
  lblPackageSize = MakeLabel(f, "lblPackageSize", QStringLiteral("Package Size:"), 3240, 360, 1335, 255, true);
  cmboPackageSize = MakeControl<QComboBox>(f, "cmboPackageSize", 4680, 360, 1575, 315);
  // The order of the entries matters: DescribePackage sends the selected index as the package
  // size, so Regular is 0.
  cmboPackageSize->addItems({QStringLiteral("Regular"), QStringLiteral("Large"), QStringLiteral("Oversize")});
  lblServiceType = MakeLabel(f, "lblServiceType", QStringLiteral("Service Type:"), 3360, 720, 1215, 255, true);
  cmboServiceType = MakeControl<QComboBox>(f, "cmboServiceType", 4680, 720, 1575, 315);
  // DescribePackage maps the index to a service: "All" (0) sends kStOnline, and any other index n
  // sends n + 69. Inserting an entry therefore shifts the service sent for every entry after it.
  cmboServiceType->addItems({QStringLiteral("All"), QStringLiteral("Express"), QStringLiteral("First-Class"),
                             QStringLiteral("Priority"), QStringLiteral("Parcel Post"),
                             QStringLiteral("Bound Printed Matter"), QStringLiteral("Media Mail"),
                             QStringLiteral("Library"), QStringLiteral("Online")});
  lblContainer = MakeLabel(f, "lblContainer", QStringLiteral("Flat Rate Container"), 3120, 1080, 1455, 255, true);
  cmboContainer = MakeControl<QComboBox>(f, "cmboContainer", 4680, 1080, 1575, 315);
  // The seven entries match kContainerCodes one for one by index. An entry added without a
  // matching code gets no container sent by DescribePackage.
  cmboContainer->addItems({QStringLiteral("None"), QStringLiteral("Flat Rate Envelope"),
                           QStringLiteral("Flat Rate Box"), QStringLiteral("Rectangular"),
                           QStringLiteral("Non-Rectangular"), QStringLiteral("Large Flat Rate Box"),
                           QStringLiteral("Small Flat Rate Box")});

  ColourFrameTitle(*fraPackage);
}

void FrmRates::Form_Load() {
  EnterProcedure("Form_Load");
  m_err.Clear();
  setWindowTitle(QStringLiteral("USPS Domestic Ferrolin - ") + Copyright());
  cmboPackageSize->setCurrentIndex(0);
  // Index 8 is "Online", which DescribePackage sends as 8 + 69 = 77. The selectors are hidden but
  // still read, so these defaults are what every run sends.
  cmboServiceType->setCurrentIndex(8);
  cmboContainer->setCurrentIndex(0);
  for (QWidget* hidden : std::initializer_list<QWidget*>{cmboContainer, lblContainer, cmboPackageSize,
                                                         lblPackageSize, cmboServiceType, lblServiceType}) {
    hidden->setVisible(false);
  }
  // BuildLayout has already connected the check box, so this call also runs
  // chkCalculateTransit_Click. The next line sets the flag directly as well.
  chkCalculateTransit->setChecked(true);
  m_calculateTransit = true;
  chkMachinable->setChecked(true);
  SetUpRatesGrid(*SSUltraGrid1, kInnerWidth);
  SetUpWebSiteLink(*SSHotLink1, kInnerWidth);
  txtFromZip->clear();
  txtToZip->clear();
  // This restores the From ZIP code that cmdCalculatePostage_Click saves after a run that fills
  // the grid.
  SetBoxText(*txtFromZip, GetUserSetting(QStringLiteral("FromZIP")));
  lblStatus->clear();
  SetUpCodePage(m_molvane.get(), m_err, QStringLiteral("Unable to set domestic rates code page"));
  LeaveProcedure("Form_Load");
}

void FrmRates::Form_Activate() {
  EnterProcedure("Form_Activate");
  // Focus goes to the first ZIP box still to fill. That is the From box when nothing was restored,
  // and the To box otherwise.
  if (VexoLenB(txtFromZip->text()) == 0) {
    txtFromZip->setFocus(Qt::OtherFocusReason);
  } else {
    txtToZip->setFocus(Qt::OtherFocusReason);
  }
  m_err.Clear();
  LeaveProcedure("Form_Activate");
}

void FrmRates::chkCalculateTransit_Click() {
  EnterProcedure("chkCalculateTransit_Click");
  // Only a full check turns on the shipping-times pass. Any other state turns it off.
  m_calculateTransit = chkCalculateTransit->checkState() == Qt::Checked;
  LeaveProcedure("chkCalculateTransit_Click");
}

void FrmRates::cmdPrint_Click() { PrintWindowImage(); }

void FrmRates::Form_QueryUnload() {
  // This drops the recordset that SortFilterAndBind bound to the grid in the last run.
  DropRatesRecordset(m_ratesRecordset);
}

}  // namespace gantry
