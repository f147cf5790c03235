#pragma once
// What the domestic and the international rates windows have in common: the fixed-border window laid out in
// twips and centred on the screen, key preview that presses the calculate button on Enter, select-all on focus,
// text drops on chosen boxes, printing the window's image, activation once at start-up, and the frame of a
// calculation run (busy flag, disabled window with the focus given back afterwards, closing deferred until the
// run has returned).
#include <QAbstractButton>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <span>
#include <utility>

#include "support/RatesRecordset.h"

class QGroupBox;
class QLabel;
class QLineEdit;

namespace gantry {

class DataGrid;
class HandlerError;
class RatesControl;
struct WebToolsValues;

class RatesWindowBase : public QWidget {
  Q_OBJECT

 public:
  explicit RatesWindowBase(QWidget* parent = nullptr);
  ~RatesWindowBase() override;

  // True while a calculation runs (the window is disabled then).
  [[nodiscard]] bool CalculateBusy() const { return m_calculateBusy; }
  // True once the user asked to close while a calculation ran; the pump hook ends the wait then.
  [[nodiscard]] bool ClosePending() const { return m_closePending; }

  // Installs the process-wide pump hook that lets Qt handle its events while a control waits for an answer,
  // and ends the wait when a window with a running calculation was asked to close.
  static void InstallEventPump();

 protected:
  // The window's inner area is fixed; no minimise or maximise button.
  void SetInnerSizeTwips(int width, int height);

  // Handlers the windows fill in.
  virtual void Form_Activate() {}
  virtual void Form_QueryUnload() {}

  // Form_KeyDown: Enter (13) presses the calculate button once; a second key while the first is handled, and
  // auto-repeated keys, press nothing. The key always goes on to the control that has the focus.
  void Form_KeyDown(int keyCode, Qt::KeyboardModifiers shift);
  void SetCalculateButton(QAbstractButton* button) { m_calculateButton = button; }

  // GotFocus: the box's whole text is selected whenever it gets the focus (not when a run gives back the focus
  // that disabling the window took).
  void SelectAllOnFocus(QLineEdit* box);
  // OLEDragDrop: a drop of text replaces the box's whole text; a drop without text changes nothing.
  void TakeTextDrops(QLineEdit* box);
  // The box takes no drops at all.
  void RefuseDrops(QLineEdit* box);

  // cmdPrint_Click: the window's image goes to the printer; failures are ignored.
  void PrintWindowImage();

  // The run frame. BeginRun sets the busy flag (false when it was set already: the call must do nothing),
  // StartRunUi shows the busy pointer and disables the window, EndRunUi enables it, gives the focus back to the
  // control that had it and restores the pointer. ClearCalculateBusy is the common exit's first step.
  [[nodiscard]] bool BeginRun();
  void StartRunUi();
  void EndRunUi();
  void ClearCalculateBusy() { m_calculateBusy = false; }

  // Steps both windows take alike. Failures are reported with the given message; the "[[nodiscard]] bool" ones
  // report with the message box shown and return false, as the windows' own steps do.
  // Form_Load: UTF-8 for the rates control (a missing control raises 429), failures reported and cleared.
  static void SetUpCodePage(RatesControl* control, HandlerError& err, const QString& failure);
  // The package frame's title in dark blue; the controls already in the frame keep the normal text colours.
  static void ColourFrameTitle(QGroupBox& frame);
  // A run's first calls: the control is reset, then the stored web-tools settings are read (kept in values)
  // and their login and server sent. A refused settings file raises its error and sends nothing.
  static void ResetAndSendLogin(RatesControl& control, HandlerError& err, WebToolsValues& values);
  // The login and server of values sent to the control.
  static void SendLogin(RatesControl& control, const WebToolsValues& values, HandlerError& err);
  // The closing steps of a run: the status note, redraw on again (a failure reported quietly), window enabled.
  void FinishRunUi(QLabel& status, DataGrid& grid, HandlerError& err);
  // The status text in the window and in the status sink.
  static void ShowStatus(QLabel& status, const QString& text);
  // The price and days columns' formats, then their right alignment.
  [[nodiscard]] static bool FormatRateColumns(DataGrid& grid, HandlerError& err);
  // Each column's width as a share of the grid's visible width; a failure stays in err for the caller's test.
  static void SetColumnShares(DataGrid& grid, HandlerError& err,
                              std::span<const std::pair<const char*, double>> shares);
  // Form_QueryUnload: the rates recordset is closed (when open) and released.
  static void DropRatesRecordset(RecordsetPtr& recordset);

  // True when the program's latest key press was first delivered to `widget` and was `qtKey`; the press is then
  // taken, so it answers one release only. A key-up handler acts only on the release of its own control's press:
  // a key pressed elsewhere (a message box closed with Return) may well be released over this control.
  [[nodiscard]] bool TakeKeyPress(const QWidget* widget, int qtKey);

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A key press as first delivered: Qt hands one key event to the control with the focus and, while the controls
  // ignore it, passes the same event on to each parent in turn.
  struct KeyPressSeen {
    const QEvent* event = nullptr;
    QPointer<QWidget> receiver;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
  };

  [[nodiscard]] bool HandleKeyPress(QObject* watched, QEvent* event);
  [[nodiscard]] bool PassedOnToParent(const QWidget* widget, const QKeyEvent* key) const;
  [[nodiscard]] bool HandleDrag(QLineEdit* box, QEvent* event);
  void CentreOnScreen();

  QPointer<QAbstractButton> m_calculateButton;
  QSet<QLineEdit*> m_selectOnFocus;
  QSet<QLineEdit*> m_dropTakers;
  QSet<QLineEdit*> m_dropRefusers;
  QPointer<QWidget> m_focusBeforeRun;
  KeyPressSeen m_keyInDelivery;  // the press now travelling up from its first receiver, if any
  KeyPressSeen m_latestKeyPress;  // the program's latest press, until a key-up handler takes it
  bool m_givingFocusBack = false;  // EndRunUi is returning the focus the disabled window lost
  bool m_keyDownBusy = false;
  bool m_calculateBusy = false;
  bool m_activated = false;
  bool m_placed = false;
  bool m_closePending = false;
};

}  // namespace gantry
