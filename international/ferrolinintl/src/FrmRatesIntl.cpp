/*
 * Builds the international rates window and handles its start-up, activation, keyboard entry and
 * unload. The constructor lays out the controls and fits their captions, then runs Form_Load,
 * which sets up the grid and the link, empties the inputs and locks the notes box. Key releases on
 * the country box reach txtCountry_KeyUp through eventFilter, which turns Return or Enter into
 * code 13 so that a non-empty country starts the postage calculation. CountryIsUK and ProperCase
 * reshape the typed country before it is sent, and Form_QueryUnload drops the rates recordset that
 * a calculation created.
 */
#include "ferrolinintl/FrmRatesIntl.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <array>

#include "ferrolinintl/NotesBox.h"
#include "rateswindow/RatesControl.h"
#include "rateswindow/RatesText.h"
#include "rateswindow/RatesWindowLook.h"
#include "rateswindow/WindowLayout.h"
#include "support/BoxText.h"
#include "support/DataGrid.h"
#include "support/FitText.h"
#include "support/Fonts.h"
#include "support/HotLink.h"
#include "support/VexoDummyRoutines.h"

namespace gantry {

namespace {

// The window's inner size, also given to the grid and link set-up so that all three work from the
// same width.
constexpr int kInnerWidth = 8775;
constexpr int kInnerHeight = 9210;

}  // namespace

// Trims the blanks, upper-cases the text and compares it exactly against the ten names, so " g.b.
// " matches but "U.K" without its last point does not. The loop goes on after a match, and the
// short-circuit keeps found true.
bool CountryIsUK(const QString& text) {
  EnterProcedure("CountryIsUK");
  static const std::array<QString, 10> kNames = {
      QStringLiteral("UK"),    QStringLiteral("UNITED KINGDOM"),   QStringLiteral("U.K."),
      QStringLiteral("ENGLAND"), QStringLiteral("SCOTLAND"),       QStringLiteral("WALES"),
      QStringLiteral("NORTHERN IRELAND"), QStringLiteral("GB"),    QStringLiteral("GREAT BRITAIN"),
      QStringLiteral("G.B.")};
  const QString t = TrimBlanks(text).toUpper();
  bool found = false;
  for (const QString& name : kNames) found = found || t == name;
  LeaveProcedure("CountryIsUK");
  return found;
}

// Upper-cases the first character of each word and lower-cases the rest. Only whitespace starts a
// word, so "st. kitts" becomes "St. Kitts" and "U.K" becomes "U.k".
QString ProperCase(const QString& text) {
  QString result = text;
  bool wordStart = true;
  for (QChar& c : result) {
    // One character for one: a letter whose case form is longer (as German sharp s) stays as it is.
    c = wordStart ? c.toUpper() : c.toLower();
    // Decided from the character just written, so a run of blanks still leaves the next letter as
    // a word start.
    wordStart = c.isSpace();
  }
  return result;
}

// Form_Load comes last because it works on the controls that BuildLayout creates; the package
// frame's captions are fitted after the whole window's.
FrmRatesIntl::FrmRatesIntl(std::unique_ptr<RatesControl> control, QWidget* parent)
    : RatesWindowBase(parent), m_molvane(std::move(control)) {
  setObjectName(QStringLiteral("frmRatesIntl"));
  BuildLayout();
  FitCaptionsToWidths(*this);
  FitCaptionsEvenly(*fraPackage);
  Form_Load();
}

FrmRatesIntl::~FrmRatesIntl() = default;

void FrmRatesIntl::BuildLayout() {
  SetInnerSizeTwips(kInnerWidth, kInnerHeight);
  setFont(SansSerif(9.75, true));
  setWindowTitle(QStringLiteral("USPS International Ferrolin"));

  txtNotes = MakeControl<NotesBox>(this, "txtNotes", 120, 6360, 8655, 2775);
  // Form_Load, run from the constructor, empties this box and also clears the status label's
  // "Label8".
  txtNotes->SetText(QStringLiteral("Text1"));
  txtNotes->setFont(SansSerif(8.25, false));
  cmdPrint = MakeControl<QPushButton>(this, "cmdPrint", 7680, 1080, 975, 255);
  cmdPrint->setText(QStringLiteral("Print"));
  cmdPrint->setFont(SansSerif(9.75, false));
  cmdPrint->setAutoDefault(false);
  SSUltraGrid1 = MakeControl<DataGrid>(this, "SSUltraGrid1", 120, 2160, 8655, 3495);
  cmdCalculatePostage = MakeControl<QPushButton>(this, "cmdCalculatePostage", 3300, 960, 2175, 375);
  cmdCalculatePostage->setText(QStringLiteral("Calculate Postage"));
  cmdCalculatePostage->setFont(SansSerif(8.25, true));
  cmdCalculatePostage->setAutoDefault(false);
  BuildPackageFrame();
  SSHotLink1 = MakeControl<HotLink>(this, "SSHotLink1", 0, 1560, 8775, 375);
  Label4 = MakeLabel(this, "Label4", QStringLiteral("Notes:"), 120, 6120, 1215, 255, false);
  lblStatus = MakeLabel(this, "lblStatus", QStringLiteral("Label8"), 120, 5640, 8655, 255, false);
  lblStatus->setFont(SansSerif(9.75, false));

  connect(cmdCalculatePostage, &QPushButton::clicked, this, &FrmRatesIntl::cmdCalculatePostage_Click);
  connect(cmdPrint, &QPushButton::clicked, this, &FrmRatesIntl::cmdPrint_Click);
  SetCalculateButton(cmdCalculatePostage);
  for (QLineEdit* box : {txtCountry, txtPounds, txtOunces}) SelectAllOnFocus(box);
  // The country box is a drop target without a drop handler: a drop changes nothing. The weight boxes take
  // no drops either.
  for (QLineEdit* box : {txtCountry, txtPounds, txtOunces}) RefuseDrops(box);

  // The grid is entered through its Table() widget rather than the grid itself.
  QWidget* order[] = {txtCountry, txtPounds, txtOunces, cmdCalculatePostage, SSUltraGrid1->Table(),
                      txtNotes,   cmdPrint,  SSHotLink1};
  // Chains each widget to the next, which makes seven setTabOrder calls for the eight entries,
  // starting at the country box.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void FrmRatesIntl::BuildPackageFrame() {
  fraPackage = MakeControl<QGroupBox>(this, "fraPackage", 120, 0, 8655, 855);
  fraPackage->setTitle(QStringLiteral("Package Information:"));
  fraPackage->setFont(SansSerif(8.25, false));

  QWidget* f = fraPackage;
  txtCountry = MakeControl<QLineEdit>(f, "txtCountry", 960, 360, 1935, 285);
  SetBoxText(*txtCountry, QStringLiteral("Destination"));
  txtPounds = MakeControl<QLineEdit>(f, "txtPounds", 4440, 360, 375, 285);
  SetBoxText(*txtPounds, QStringLiteral("0"));
  txtOunces = MakeControl<QLineEdit>(f, "txtOunces", 5160, 360, 375, 285);
  SetBoxText(*txtOunces, QStringLiteral("0"));
  Label3 = MakeLabel(f, "Label3", QStringLiteral("Country"), 120, 360, 735, 255, true);
  Label1 = MakeLabel(f, "Label1", QStringLiteral(" Lbs"), 4800, 405, 375, 255, false);
  Label2 = MakeLabel(f, "Label2", QStringLiteral(" Oz"), 5520, 405, 255, 255, false);
  Label5 = MakeLabel(f, "Label5", QStringLiteral("Package Weight:"), 3120, 360, 1335, 255, false);

  // Only the frame's title is dark blue; the controls in it keep the normal text colour in their own 8.25 point
  // font.
  const QFont small = SansSerif(8.25, false);
  // This runs after every control in the frame exists, so each label and box gets the small font
  // whatever MakeLabel gave it; the title colour is applied afterwards.
  for (QWidget* child : f->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->setFont(small);
  ColourFrameTitle(*fraPackage);
}

void FrmRatesIntl::Form_Load() {
  EnterProcedure("Form_Load");
  m_err.Clear();
  setWindowTitle(QStringLiteral("USPS International Ferrolin - ") + Copyright());
  SetUpRatesGrid(*SSUltraGrid1, kInnerWidth);
  SetUpWebSiteLink(*SSHotLink1, kInnerWidth);
  txtCountry->clear();
  lblStatus->clear();
  // The box is emptied, then locked. SetText still works on the locked box, so later runs can fill
  // it while the user can only read, select and scroll.
  txtNotes->SetText(QString());
  txtNotes->SetLocked(true);
  SetUpCodePage(m_molvane.get(), m_err, QStringLiteral("Unable to set international rates code page"));
  LeaveProcedure("Form_Load");
}

void FrmRatesIntl::Form_Activate() {
  EnterProcedure("Form_Activate");
  // Each activation puts the cursor back in the country box and drops any pending error.
  txtCountry->setFocus(Qt::OtherFocusReason);
  m_err.Clear();
  LeaveProcedure("Form_Activate");
}

void FrmRatesIntl::txtCountry_KeyUp(int keyCode, Qt::KeyboardModifiers /*shift*/) {
  EnterProcedure("txtCountry_KeyUp");
  // 13 is the carriage-return code that eventFilter passes for Return and Enter. With an empty box
  // the key does nothing.
  if (VexoLenB(txtCountry->text()) != 0 && keyCode == 13) cmdCalculatePostage_Click();
  LeaveProcedure("txtCountry_KeyUp");
}

bool FrmRatesIntl::eventFilter(QObject* watched, QEvent* event) {
  // The base filter always runs first and its result is returned unchanged, so the extra handling
  // never swallows an event.
  const bool filtered = RatesWindowBase::eventFilter(watched, event);
  if (event->type() == QEvent::KeyRelease && watched == txtCountry) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Only the release of a key that the box also received the press of: the Return that closes a message box
    // is released over the box once the focus is back, and must not start the request again.
    if (!key->isAutoRepeat() && TakeKeyPress(txtCountry, key->key())) {
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      // Keypad Enter and Return both arrive as 13. Any other key passes its Qt key code, which
      // txtCountry_KeyUp ignores.
      txtCountry_KeyUp(enter ? 13 : key->key(), key->modifiers());
    }
  }
  return filtered;
}

void FrmRatesIntl::cmdPrint_Click() { PrintWindowImage(); }

void FrmRatesIntl::Form_QueryUnload() {
  // Releases the recordset that the last calculation built, before the window goes.
  DropRatesRecordset(m_ratesRecordset);
}

}  // namespace gantry
