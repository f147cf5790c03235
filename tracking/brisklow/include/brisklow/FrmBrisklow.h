#pragma once
// frmBrisklow, Brisklow's one window: a delivery confirmation number in; the summary lines of the tracking
// control's answer in a read-only box and the events of its detailed history in a list out.
#include <gantry/Dispatch.h>

#include <QString>
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gantry {

class EventListView;
class HotLink;
class TrackingInfoBox;

inline constexpr char kPindrelProgId[] = "Gantry.Pindrel";

class FrmBrisklow : public QWidget {
  Q_OBJECT

 public:
  // Creates Pindrel1 from `progId` through the current user's class registration store. When it cannot be
  // created the window still opens, and every press reports why.
  explicit FrmBrisklow(const QString& progId = QString::fromLatin1(kPindrelProgId), QWidget* parent = nullptr);
  ~FrmBrisklow() override;

  // Installs the process-wide pump hook that lets Qt handle the window's events while the tracking control
  // waits for an answer, and ends the wait when a window with a running press was asked to close.
  static void InstallEventPump();

  [[nodiscard]] const std::shared_ptr<IDispatchLike>& Pindrel1() const { return m_pindrel1; }
  // Presses running now (a press made while another waits runs inside it).
  [[nodiscard]] int PressesRunning() const { return m_pressesRunning; }
  [[nodiscard]] bool ClosePending() const { return m_closePending; }

 public slots:
  void btnTrack_Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildLayout();
  void CreatePindrel(const QString& progId);
  void Form_Load();
  void Form_Resize();
  void SetUpWebSiteLink();
  void FollowInnerWidth();

  QFrame* Frame1 = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* txtTrackingNumber = nullptr;
  QPushButton* btnTrack = nullptr;
  HotLink* SSHotLink1 = nullptr;
  TrackingInfoBox* txtTrackingInfo = nullptr;
  EventListView* ListView1 = nullptr;
  std::shared_ptr<IDispatchLike> m_pindrel1;
  int m_pressesRunning = 0;
  bool m_closePending = false;
};

}  // namespace gantry
