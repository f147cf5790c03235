#pragma once
// frmRates, Ferrolin's one window: two ZIP codes and a weight in, the grid of domestic services and prices
// (optionally with the days in transit of each mail class) out.
#include "rateswindow/RatesWindowBase.h"
#include "support/HandlerError.h"
#include "support/RatesRecordset.h"
#include "support/WebToolsSettings.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gantry {

class DataGrid;
class HotLink;
class RatesControl;

class FrmRates : public RatesWindowBase {
  Q_OBJECT

 public:
  // `control` is Molvane1, the rates control the window drives; the window owns it. Without one (it could not
  // be created) the window still opens and every calculation reports the control's failure.
  explicit FrmRates(std::unique_ptr<RatesControl> control, QWidget* parent = nullptr);
  ~FrmRates() override;

  [[nodiscard]] bool CalculateTransit() const { return m_calculateTransit; }
  [[nodiscard]] Recordset* RatesRecordset() const { return m_ratesRecordset.get(); }
  [[nodiscard]] RatesControl* Molvane1() const { return m_molvane.get(); }

 public slots:
  void cmdCalculatePostage_Click();

 protected:
  void Form_Activate() override;
  void Form_QueryUnload() override;

 private:
  void BuildLayout();
  void BuildPackageFrame();
  void Form_Load();
  void chkCalculateTransit_Click();
  void cmdPrint_Click();

  // The run of cmdCalculatePostage_Click, in the order the steps run; each returns false to leave through
  // the common exit.
  [[nodiscard]] bool CheckInput();
  [[nodiscard]] bool DescribePackage();
  [[nodiscard]] bool RequestRates();
  [[nodiscard]] bool FillRows();
  [[nodiscard]] bool AddServiceRow(int i);
  [[nodiscard]] bool ShippingTimes();
  [[nodiscard]] bool ClassPass(int j, const QString& piece);
  [[nodiscard]] bool WriteDays(int k);
  [[nodiscard]] bool SortFilterAndBind();
  [[nodiscard]] bool LayOutColumns();
  void CommonExit();
  void ClosingSteps();
  [[nodiscard]] bool Fail(const QString& message);
  [[nodiscard]] QString WeightText() const;
  void ShowStatus(const QString& text);

  std::unique_ptr<RatesControl> m_molvane;
  RecordsetPtr m_ratesRecordset;
  HandlerError m_err;
  WebToolsValues m_webTools;  // read afresh by each run
  QString m_pendingCaption;  // the run's grid caption, shown once the grid gets the run's rows
  bool m_calculateTransit = false;

  QGroupBox* fraPackage = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* txtFromZip = nullptr;
  QLineEdit* txtToZip = nullptr;
  QLineEdit* txtPounds = nullptr;
  QLineEdit* txtOunces = nullptr;
  QCheckBox* chkMachinable = nullptr;
  QCheckBox* chkCalculateTransit = nullptr;
  QLabel* lblPackageSize = nullptr;
  QComboBox* cmboPackageSize = nullptr;
  QLabel* lblServiceType = nullptr;
  QComboBox* cmboServiceType = nullptr;
  QLabel* lblContainer = nullptr;
  QComboBox* cmboContainer = nullptr;
  QPushButton* cmdCalculatePostage = nullptr;
  QPushButton* cmdPrint = nullptr;
  HotLink* SSHotLink1 = nullptr;
  DataGrid* SSUltraGrid1 = nullptr;
  QLabel* lblStatus = nullptr;
};

}  // namespace gantry
