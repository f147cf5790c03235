#pragma once
// frmRatesIntl, FerrolinIntl's one window: a destination country and a weight in, the grid of international
// services and prices and the notes the postal service gives about the country out.
#include "rateswindow/RatesWindowBase.h"
#include "support/HandlerError.h"
#include "support/RatesRecordset.h"
#include "support/WebToolsSettings.h"

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gantry {

class DataGrid;
class HotLink;
class NotesBox;
class RatesControl;

// True when `text`, without the blanks at its ends and in upper case, is one of the ten names of the United
// Kingdom ("UK", "U.K.", "ENGLAND", "G.B.", ...).
[[nodiscard]] bool CountryIsUK(const QString& text);
// The first character of every word (words are separated by white space) in upper case, all others in lower.
[[nodiscard]] QString ProperCase(const QString& text);

class FrmRatesIntl : public RatesWindowBase {
  Q_OBJECT

 public:
  // `control` is Molvane1, the rates control the window drives; the window owns it. Without one (it could not
  // be created) the window still opens and every calculation reports the control's failure.
  explicit FrmRatesIntl(std::unique_ptr<RatesControl> control, QWidget* parent = nullptr);
  ~FrmRatesIntl() override;

  [[nodiscard]] Recordset* RatesRecordset() const { return m_ratesRecordset.get(); }
  [[nodiscard]] RatesControl* Molvane1() const { return m_molvane.get(); }

 public slots:
  void cmdCalculatePostage_Click();

 protected:
  void Form_Activate() override;
  void Form_QueryUnload() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void BuildPackageFrame();
  void Form_Load();
  void txtCountry_KeyUp(int keyCode, Qt::KeyboardModifiers shift);
  void cmdPrint_Click();

  // The run of cmdCalculatePostage_Click, in the order its steps run; each returns false to leave through the
  // common exit.
  [[nodiscard]] bool CheckCountry();
  [[nodiscard]] bool CheckWeight();
  [[nodiscard]] bool DescribePackage();
  [[nodiscard]] bool RequestRates();
  [[nodiscard]] bool FillRows();
  [[nodiscard]] bool AddServiceRow(int i);
  [[nodiscard]] bool FillNotes();  // always true: the notes have no test of their own
  [[nodiscard]] bool SortAndBind();
  [[nodiscard]] bool LayOutColumns();
  void ClosingSteps();
  [[nodiscard]] bool Fail(const QString& message);
  void ShowStatus(const QString& text);

  std::unique_ptr<RatesControl> m_molvane;
  RecordsetPtr m_ratesRecordset;
  HandlerError m_err;
  bool m_noCommercialRates = true;
  std::int32_t m_rowCounter = 0;

  QGroupBox* fraPackage = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* txtCountry = nullptr;
  QLineEdit* txtPounds = nullptr;
  QLineEdit* txtOunces = nullptr;
  QPushButton* cmdCalculatePostage = nullptr;
  QPushButton* cmdPrint = nullptr;
  HotLink* SSHotLink1 = nullptr;
  DataGrid* SSUltraGrid1 = nullptr;
  NotesBox* txtNotes = nullptr;
  QLabel* lblStatus = nullptr;
};

}  // namespace gantry
