// frmRates without the service: layout, load, activation focus, keys, focus, drops, printing and closing.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>

#include "helpers/FakeRatesControl.h"
#include "helpers/WindowHarness.h"
#include "helpers/WindowLook.h"
#include "support/HotLink.h"
#include "support/ProgramInfo.h"
#include "support/Twips.h"
#include "support/VexoDummyRoutines.h"
#include "support/testing/QtTestMain.h"
#include "support/testing/ShownText.h"

using namespace gantry;
using namespace gantry::testing;

namespace {

// Each Harness owns a fresh FakeRatesControl, so failures, services and callbacks set through
// h.Control() touch only that window.
struct Harness : WindowHarness {
  explicit Harness(const QString* fromZip = nullptr) : WindowHarness(std::make_unique<FakeRatesControl>(), fromZip) {}
};

// Expected places are written in twips, and TwipsRect turns them into the rectangle that
// QWidget::geometry() is compared with.
QRect Twips(int left, int top, int width, int height) { return TwipsRect(left, top, width, height); }

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The program name is set once before any window is built, since the title, event-log lines and
  // dialog titles are read back from ProgramInfo.
  void initTestCase() { ProgramInfo::Init(QStringLiteral("Ferrolin")); }

  // One row per control gives its place, whether it shows, and its text. The three selectors and
  // their labels have places but stay hidden.
  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    // The row name is also the object name that layout() searches for.
    const auto row = [](const char* name, QRect geometry, bool shown, const char* text) {
      QTest::newRow(name) << QString::fromLatin1(name) << geometry << shown << QString::fromLatin1(text);
    };
    row("fraPackage", Twips(120, 0, 8055, 1935), true, "Package Information:");
    row("Label3", Twips(720, 360, 735, 255), true, "From Zip:");
    row("txtFromZip", Twips(1560, 360, 615, 285), true, "");
    row("Label4", Twips(720, 720, 735, 255), true, "To Zip:");
    row("txtToZip", Twips(1560, 720, 615, 285), true, "");
    row("Label5", Twips(120, 1080, 1335, 255), true, "Package Weight:");
    row("txtPounds", Twips(1560, 1080, 375, 285), true, "0");
    row("Label1", Twips(1920, 1125, 375, 255), true, " Lbs");
    row("txtOunces", Twips(2280, 1080, 375, 285), true, "0");
    row("Label2", Twips(2640, 1125, 255, 255), true, " Oz");
    row("chkMachinable", Twips(120, 1560, 1215, 255), true, "Machinable");
    row("chkCalculateTransit", Twips(1560, 1560, 2295, 255), true, "Calculate Shipping Times");
    row("lblPackageSize", Twips(3240, 360, 1335, 255), false, "Package Size:");
    row("cmboPackageSize", Twips(4680, 360, 1575, 315), false, "Regular");
    row("lblServiceType", Twips(3360, 720, 1215, 255), false, "Service Type:");
    row("cmboServiceType", Twips(4680, 720, 1575, 315), false, "Online");
    row("lblContainer", Twips(3120, 1080, 1455, 255), false, "Flat Rate Container");
    row("cmboContainer", Twips(4680, 1080, 1575, 315), false, "None");
    row("cmdCalculatePostage", Twips(3038, 2040, 2175, 375), true, "Calculate Postage");
    row("cmdPrint", Twips(7200, 2160, 975, 255), true, "Print");
    // The load lays the link across the whole window and the grid with 50 twips either side.
    row("SSHotLink1", Twips(0, 2640, 8250, 375), true, "Visit the Gantry web site for more shipping tools");
    row("SSUltraGrid1", Twips(50, 3240, 8150, 4575), true, "");
    row("lblStatus", Twips(120, 8040, 8055, 255), true, "");
  }

  void layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    Harness h;
    // isVisible() is only true once the window itself is shown, so each row shows and activates a
    // new window.
    QVERIFY(h.ShowActive());
    auto* widget = FindByName<QWidget>(h.window.get(), name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->isVisible(), shown);
    QCOMPARE(ShownText(widget), text);
  }

  // Checks what construction alone leaves, without showing the window.
  void windowAtLoad() {
    Harness h;
    FrmRates& w = *h.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("USPS Domestic Ferrolin - ") + Copyright());
    QCOMPARE(w.size(), QSize(550, 555));
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.CalculateTransit());
    QVERIFY(h.Find<QCheckBox>("chkCalculateTransit")->isChecked());
    QVERIFY(h.Find<QCheckBox>("chkMachinable")->isChecked());
    QCOMPARE(h.Find<QComboBox>("cmboServiceType")->count(), 9);
    QCOMPARE(h.Find<QComboBox>("cmboContainer")->itemText(6), QStringLiteral("Small Flat Rate Box"));
    QCOMPARE(h.Find<QComboBox>("cmboPackageSize")->itemText(2), QStringLiteral("Oversize"));
    QCOMPARE(h.Find<HotLink>("SSHotLink1")->Link(), HttpsPrefix() + WebSiteHost());
    QVERIFY(h.Find<HotLink>("SSHotLink1")->font().underline());
    QCOMPARE(h.Find<QLabel>("Label5")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(h.Find<QGroupBox>("fraPackage")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    // Loading makes exactly one call on the control, setting the code page, and writes no
    // event-log entry.
    QCOMPARE(h.Control().log, QStringList{QStringLiteral("config CodePage=65001")});
    QVERIFY(h.sinks.eventLog.Entries().empty());
    // No recordset exists until a calculation has run.
    QVERIFY(w.RatesRecordset() == nullptr);
  }

  // The window opens centred on its screen (the placement tests run this again on screens with and without a
  // frame drawn around the window).
  void opensCentred() {
    Harness h;
    QVERIFY(h.ShowActive());
    // An empty string means the check passed, and any text names what was wrong.
    const QString problem = CheckCentredOnScreen(*h.window);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  // Only the frame's title is dark blue; the labels, boxes and check boxes in it keep the normal text colour.
  void onlyTheFrameTitleIsDarkBlue() {
    Harness h;
    QVERIFY(h.ShowActive());
    const QString problem = CheckOnlyTitleColoured(*h.Find<QGroupBox>("fraPackage"), QColor(0, 0, 128));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  // The frame's captions share one size, the largest at which every one of them fits.
  void frameCaptionsAreEven() {
    Harness h;
    QVERIFY(h.ShowActive());
    const QString problem = CheckEvenCaptions(*h.Find<QGroupBox>("fraPackage"), 9.75);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  // The selectors show the window's font, and opening the window builds none of their drop-down lists: every
  // calculation disables and enables the whole window, which goes through each widget in it.
  void selectorsHaveTheWindowFontAndNoListYet() {
    Harness h;
    for (const char* name : {"cmboPackageSize", "cmboServiceType", "cmboContainer"}) {
      const auto* combo = h.Find<QComboBox>(name);
      QCOMPARE(combo->font(), h.window->font());
      // A combo box that has built its popup owns a child widget for it, so no children means no
      // list was built yet.
      QVERIFY2(combo->findChildren<QWidget*>().isEmpty(), name);
    }
  }

  // The window is built without a harness here, so TempSettingsHome and ScopedRecordingSinks
  // provide the settings home and the recording sinks themselves.
  void codePageFailureIsLoggedOnly() {
    TempSettingsHome home;
    ScopedRecordingSinks sinks;
    auto control = std::make_unique<FakeRatesControl>();
    // Only the configuration call fails, with error 20528 and its text.
    control->failures[molvane::kConfig] = {20528, QStringLiteral("Unknown config setting."), 0};
    FrmRates w(std::move(control));
    // The failure becomes one log line of program name, error number, message and context, and no
    // dialog is shown.
    QCOMPARE(sinks.eventLog.Lines(),
             QStringList{ProgramInfo::ExecutableName() +
                         QStringLiteral("/20528/Unknown config setting./Unable to set domestic rates code page")});
    QVERIFY(sinks.dialogs.Messages().empty());
  }

  void tabOrder() {
    Harness h;
    QVERIFY(h.ShowActive());
    const QStringList expected = {
        "txtFromZip", "txtToZip",  "txtPounds",  "txtOunces", "chkMachinable", "chkCalculateTransit",
        "cmdCalculatePostage", "SSUltraGrid1", "cmdPrint", "SSHotLink1"};
    // Each pass records the focused widget and then presses Tab, so ten passes walk the whole
    // cycle once from From ZIP.
    h.Box("txtFromZip")->setFocus();
    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus != nullptr);
      // The grid takes the focus on its table.
      seen << (qobject_cast<QTableView*>(focus) ? QStringLiteral("SSUltraGrid1") : focus->objectName());
      QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(seen, expected);
  }

  // A stored From ZIP fills its box and moves the first focus to To ZIP. With nothing stored, or
  // only blanks, the focus stays on From ZIP, and the blanks still show in the box.
  void fromZipAtStart_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("fromZip");
    QTest::addColumn<QString>("focus");
    QTest::newRow("nothing stored") << false << QString() << "txtFromZip";
    QTest::newRow("10022") << true << "10022" << "txtToZip";
    QTest::newRow("blanks") << true << "   " << "txtFromZip";
  }

  void fromZipAtStart() {
    QFETCH(bool, stored);
    QFETCH(QString, fromZip);
    QFETCH(QString, focus);
    // Passing null stores nothing before the load.
    Harness h(stored ? &fromZip : nullptr);
    QVERIFY(h.ShowActive());
    QCOMPARE(h.Box("txtFromZip")->text(), fromZip);
    QCOMPARE(h.Box("txtToZip")->text(), QString());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Focus selects the box's whole text.
    QCOMPARE(static_cast<QLineEdit*>(QApplication::focusWidget())->selectedText(),
             static_cast<QLineEdit*>(QApplication::focusWidget())->text());
  }

  // Whole-text selection also happens for focus by mouse or Tab, not only for the start-up focus.
  void gotFocusSelectsAll() {
    Harness h;
    QVERIFY(h.ShowActive());
    h.Box("txtPounds")->setText(QStringLiteral("12"));
    h.Box("txtOunces")->setText(QStringLiteral("7.5"));
    h.Box("txtPounds")->setFocus(Qt::MouseFocusReason);
    QCOMPARE(h.Box("txtPounds")->selectedText(), QStringLiteral("12"));
    QTest::keyClick(h.Box("txtPounds"), Qt::Key_Tab);
    QCOMPARE(h.Box("txtOunces")->selectedText(), QStringLiteral("7.5"));
  }

  // Enter anywhere runs one calculation: with an empty From ZIP each run shows one input message.
  void enterFromEveryControlRunsOnce_data() {
    // Return is sent to every focusable control, including the buttons, the grid and the link, and
    // keypad Enter is sent once, in To ZIP.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    for (const char* name : {"txtFromZip", "txtToZip", "txtPounds", "txtOunces", "chkMachinable",
                             "chkCalculateTransit", "cmdCalculatePostage", "SSUltraGrid1", "cmdPrint",
                             "SSHotLink1"}) {
      QTest::newRow(name) << QString::fromLatin1(name) << int(Qt::Key_Return);
    }
    QTest::newRow("keypad Enter in txtToZip") << "txtToZip" << int(Qt::Key_Enter);
  }

  void enterFromEveryControlRunsOnce() {
    QFETCH(QString, control);
    QFETCH(int, key);
    Harness h;
    QVERIFY(h.ShowActive());
    QWidget* target = FindByName<QWidget>(h.window.get(), control);
    // The grid takes focus on its inner table, so the key is sent there.
    if (auto* grid = qobject_cast<DataGrid*>(target)) target = grid->Table();
    target->setFocus();
    // The focus change can arrive through the event loop, so QTRY_COMPARE waits for it.
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));
    // From ZIP is empty, so validation stops the run with one message. A second message would mean
    // Enter ran twice.
    QCOMPARE(h.sinks.dialogs.Texts(), QStringList{QStringLiteral("From ZIP code must be 5 digits long")});
    QCOMPARE(h.sinks.dialogs.Messages().front().title, ProgramInfo::ExecutableName());
    // The window is enabled again and the focus is back where it was.
    QVERIFY(h.window->isEnabled());
    QCOMPARE(QApplication::focusWidget(), target);
    // The status note is set even when validation stops the calculation.
    QCOMPARE(h.Find<QLabel>("lblStatus")->text(), QStringLiteral("Note: All Days are approximate"));
  }

  void autoRepeatedEnterRunsNothing() {
    Harness h;
    QVERIFY(h.ShowActive());
    h.Box("txtToZip")->setFocus();
    // The last argument marks the press as auto-repeated, which must start no calculation.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(h.Box("txtToZip"), &repeat);
    QVERIFY(h.sinks.dialogs.Messages().empty());
  }

  // While the rates request runs, the window is disabled, and Enter, a button click and a direct
  // handler call made from inside it must all do nothing.
  void reentryDuringRequestDoesNothing() {
    Harness h;
    QVERIFY(h.ShowActive());
    FakeRatesControl& control = h.Control();
    control.services = {{QStringLiteral("Priority Mail"), 72, QStringLiteral("5.00"), QString()}};
    h.Find<QCheckBox>("chkCalculateTransit")->setChecked(false);
    int nested = 0;
    // The callback runs on every rates request, and the counter keeps a nested run that got
    // through from nesting again, so the count below exposes it.
    control.duringGetRates = [&] {
      if (nested++ > 0) return;
      QVERIFY(!h.window->isEnabled());
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(h.Box("txtToZip"), &enter);
      h.Find<QPushButton>("cmdCalculatePostage")->click();
      h.window->cmdCalculatePostage_Click();
    };
    h.Box("txtToZip")->setFocus();
    h.Box("txtFromZip")->setText(QStringLiteral("10022"));
    h.Box("txtToZip")->setText(QStringLiteral("20008"));
    h.Box("txtPounds")->setText(QStringLiteral("2"));
    QTest::keyClick(h.Box("txtToZip"), Qt::Key_Return);
    // One request, one grid row and no message show that none of the three nested attempts ran.
    QCOMPARE(control.Count(QStringLiteral("call 503")), 1);
    QCOMPARE(h.Grid()->RowCount(), 1);
    QVERIFY(h.sinks.dialogs.Messages().empty());
    QVERIFY(h.window->isEnabled());
  }

  void shippingTimesBox() {
    Harness h;
    auto* box = h.Find<QCheckBox>("chkCalculateTransit");
    box->click();
    // Each click flips the window's CalculateTransit flag along with the box.
    QVERIFY(!h.window->CalculateTransit());
    box->click();
    QVERIFY(h.window->CalculateTransit());
  }

  // Only the two ZIP boxes take drops, and only of text. A text drop replaces the whole box, not
  // just the selected part.
  void drops_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("withText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("From ZIP takes text") << "txtFromZip" << true << "90210";
    QTest::newRow("To ZIP takes text over a selection") << "txtToZip" << true << "90210";
    QTest::newRow("To ZIP ignores a drop without text") << "txtToZip" << false << "10017";
    QTest::newRow("pounds takes no drops") << "txtPounds" << true << "10017";
    QTest::newRow("ounces takes no drops") << "txtOunces" << true << "10017";
  }

  void drops() {
    QFETCH(QString, box);
    QFETCH(bool, withText);
    QFETCH(QString, expected);
    Harness h;
    QVERIFY(h.ShowActive());
    QLineEdit* target = FindByName<QLineEdit>(h.window.get(), box);
    target->setText(QStringLiteral("10017"));
    // Two characters are selected, so a drop that replaced only the selection would leave other
    // digits in the box.
    target->setSelection(1, 2);
    QMimeData data;
    if (withText) {
      data.setText(QStringLiteral("90210"));
    } else {
      // This data carries no text format.
      data.setData(QStringLiteral("application/octet-stream"), QByteArray("90210"));
    }
    const QPointF at(5, 5);
    // The drag-enter event is sent first, as in a real drag, and the drop that follows decides the
    // text.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCOMPARE(target->text(), expected);
  }

  void printSendsTheWindow() {
    Harness h;
    QVERIFY(h.ShowActive());
    h.Find<QPushButton>("cmdPrint")->click();
    // The printer sink receives the window by its object name.
    QCOMPARE(h.sinks.printer.Printed(), QStringList{QStringLiteral("frmRates")});
    h.sinks.printer.SetFail(true);
    h.Find<QPushButton>("cmdPrint")->click();  // a failure shows nothing
    QVERIFY(h.sinks.dialogs.Messages().empty());
  }

  // A close during a request waits until the handler has returned; then the window goes.
  void closeDuringRequestWaitsForTheHandler() {
    Harness h;
    QVERIFY(h.ShowActive());
    FakeRatesControl& control = h.Control();
    control.services = {{QStringLiteral("Media Mail"), 75, QStringLiteral("4.00"), QString()}};
    h.Find<QCheckBox>("chkCalculateTransit")->setChecked(false);
    control.duringGetRates = [&] {
      // Inside the handler, close() is refused and only marked as pending, and the window stays
      // visible.
      QVERIFY(!h.window->close());
      QVERIFY(h.window->ClosePending());
      QVERIFY(h.window->isVisible());
    };
    h.Calculate(QStringLiteral("10022"), QStringLiteral("20008"), QStringLiteral("1"), QStringLiteral("0"));
    // After the handler returns, the pending close finishes through the event loop, and the flag
    // is cleared.
    QTRY_VERIFY(!h.window->isVisible());
    QVERIFY(!h.window->ClosePending());
    // Closing after a calculation also drops the recordset.
    QVERIFY(h.window->RatesRecordset() == nullptr);
  }

  // Closing works with no recordset yet. After a calculation, close releases the recordset while
  // the grid keeps its row.
  void closeReleasesTheRecordset() {
    Harness h;
    QVERIFY(h.ShowActive());
    QVERIFY(h.window->close());  // nothing to release yet
    Harness h2;
    FakeRatesControl& control = h2.Control();
    control.services = {{QStringLiteral("Media Mail"), 75, QStringLiteral("4.00"), QString()}};
    h2.Find<QCheckBox>("chkCalculateTransit")->setChecked(false);
    h2.Calculate(QStringLiteral("10022"), QStringLiteral("20008"), QStringLiteral("1"), QStringLiteral("0"));
    QVERIFY(h2.window->RatesRecordset() != nullptr);
    QVERIFY(h2.window->close());
    QVERIFY(h2.window->RatesRecordset() == nullptr);
    QCOMPARE(h2.Grid()->RowCount(), 1);  // the grid keeps what it shows
  }
};

// The moc include supplies the meta-object code for the Q_OBJECT test class.
GANTRY_QTEST_MAIN(WindowTest)
#include "window_qtest.moc"
