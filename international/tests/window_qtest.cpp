// frmRatesIntl without the service: layout, load, activation focus, the country test, keys, focus, drops,
// printing and closing.
#include <QGroupBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>

#include "helpers/FakeRatesControl.h"
#include "helpers/IntlWindowHarness.h"
#include "helpers/WindowLook.h"
#include "support/HotLink.h"
#include "support/ProgramInfo.h"
#include "support/Twips.h"
#include "support/VexoDummyRoutines.h"
#include "support/testing/QtTestMain.h"
#include "support/testing/ShownText.h"

using namespace gantry;
using namespace gantry::testing;
using namespace gantry::molvane;

namespace {

// Each Harness opens a frmRatesIntl over a FakeRatesControl whose rates answer holds one service,
// Priority Mail International at 44.70, so a run can complete without any network. The tests
// change the fake's fields through Control() before the run reads them.
struct Harness : IntlWindowHarness {
  Harness() : IntlWindowHarness(std::make_unique<FakeRatesControl>()) {
    Control().services = {{QStringLiteral("Priority Mail International"), 2, QStringLiteral("44.70"), QString()}};
  }
  // Counts only the fake's log entries that read "call " followed by kGetRates, one per rates
  // request a run makes; the load's config entry and the put entries a run writes are not counted.
  [[nodiscard]] int Requests() const { return Control().Count(QStringLiteral("call %1").arg(kGetRates)); }
};

// The whole text of the one box a run shows when the country box is empty or blank, before any
// request is made.
const QString kNoCountry = QStringLiteral("You must specify a destination country");

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Sets the program name once for every test; codePageFailureIsLoggedOnly expects the logged line
  // to start with the executable name that follows from it.
  void initTestCase() { ProgramInfo::Init(QStringLiteral("FerrolinIntl")); }

  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // Each row is named after the widget it checks, with the expected geometry given in twips and
    // turned into a rectangle by TwipsRect, and the text that widget shows.
    const auto row = [](const char* name, QRect geometry, const char* text) {
      QTest::newRow(name) << QString::fromLatin1(name) << geometry << QString::fromLatin1(text);
    };
    row("txtNotes", TwipsRect(120, 6360, 8655, 2775), "");
    row("cmdPrint", TwipsRect(7680, 1080, 975, 255), "Print");
    // The load lays the grid with 50 twips either side and the link across the whole window.
    row("SSUltraGrid1", TwipsRect(50, 2160, 8675, 3495), "");
    row("cmdCalculatePostage", TwipsRect(3300, 960, 2175, 375), "Calculate Postage");
    row("fraPackage", TwipsRect(120, 0, 8655, 855), "Package Information:");
    row("txtCountry", TwipsRect(960, 360, 1935, 285), "");
    row("txtPounds", TwipsRect(4440, 360, 375, 285), "0");
    row("txtOunces", TwipsRect(5160, 360, 375, 285), "0");
    row("Label3", TwipsRect(120, 360, 735, 255), "Country");
    row("Label1", TwipsRect(4800, 405, 375, 255), " Lbs");
    row("Label2", TwipsRect(5520, 405, 255, 255), " Oz");
    row("Label5", TwipsRect(3120, 360, 1335, 255), "Package Weight:");
    row("SSHotLink1", TwipsRect(0, 1560, 8775, 375), "Visit the Gantry web site for more shipping tools");
    row("Label4", TwipsRect(120, 6120, 1215, 255), "Notes:");
    row("lblStatus", TwipsRect(120, 5640, 8655, 255), "");
  }

  // The window is shown and made active before the lookup, so each geometry compared is the one
  // left after the load has laid the window out.
  void layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Harness h;
    QVERIFY(h.ShowActive());
    auto* widget = FindByName<QWidget>(h.window.get(), name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(widget->isVisible());
    // The notes box is read through its own Text(), which keeps the CRLF line breaks (see
    // notesBoxIsReadOnly); every other widget is read with ShownText.
    const auto* notes = qobject_cast<NotesBox*>(widget);
    QCOMPARE(notes != nullptr ? notes->Text() : ShownText(widget), text);
  }

  // The state straight after the load and before any run: the focus is in the country box, the
  // notes box is locked, the control's log holds only the code page setting, nothing is logged as
  // an event, and no recordset is held yet.
  void windowAtLoad() {
    Harness h;
    QVERIFY(h.ShowActive());
    FrmRatesIntl& w = *h.window;
    QCOMPARE(w.objectName(), QStringLiteral("frmRatesIntl"));
    QCOMPARE(w.windowTitle(), QStringLiteral("USPS International Ferrolin - ") + Copyright());
    QCOMPARE(w.size(), QSize(585, 614));
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(QApplication::focusWidget(), h.Box("txtCountry"));
    QVERIFY(h.Find<NotesBox>("txtNotes")->Locked());
    QCOMPARE(h.Find<NotesBox>("txtNotes")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(h.Find<HotLink>("SSHotLink1")->Link(), HttpsPrefix() + WebSiteHost());
    QCOMPARE(h.Find<QGroupBox>("fraPackage")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(h.Find<QLabel>("Label3")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(h.Control().log, QStringList{QStringLiteral("config CodePage=65001")});
    QVERIFY(h.sinks.eventLog.Entries().empty());
    QVERIFY(w.RatesRecordset() == nullptr);
  }

  // The window opens centred on its screen (the placement tests run this again on screens with and without a
  // frame drawn around the window).
  void opensCentred() {
    Harness h;
    QVERIFY(h.ShowActive());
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
    const QString problem = CheckEvenCaptions(*h.Find<QGroupBox>("fraPackage"), 8.25);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  // The window is built but never shown. The fake control fails the config call with error 20528,
  // so the load's code page step fails. The window writes one event line of the form
  // executable/number/description/message and shows no box.
  void codePageFailureIsLoggedOnly() {
    TempSettingsHome home;
    ScopedRecordingSinks sinks;
    auto control = std::make_unique<FakeRatesControl>();
    control->failures[kConfig] = {20528, QStringLiteral("Unknown config setting."), 0};
    // The control is moved into the window, so its failures have to be set before this line.
    FrmRatesIntl w(std::move(control));
    QCOMPARE(sinks.eventLog.Lines(),
             QStringList{ProgramInfo::ExecutableName() +
                         QStringLiteral("/20528/Unknown config setting./Unable to set international rates code page")});
    QVERIFY(sinks.dialogs.Messages().empty());
  }

  // Rows that should match are given in capitals, mixed case, lower case and padded with spaces.
  // The ten names match in any case, and spaces around them are ignored. "U.K" without its last
  // point, "Britain", the long name and a leading tab do not match, and neither does an empty
  // text.
  void countryIsUK_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("uk");
    for (const char* name : {"UK", "UNITED KINGDOM", "U.K.", "ENGLAND", "SCOTLAND", "WALES", "NORTHERN IRELAND",
                             "GB", "GREAT BRITAIN", "G.B."}) {
      QTest::newRow(name) << QString::fromLatin1(name) << true;
    }
    QTest::newRow("uk with blanks") << "  uk  " << true;
    QTest::newRow("g.b. lower case") << "g.b." << true;
    QTest::newRow("Wales mixed case") << "wAlEs" << true;
    QTest::newRow("U.K without the point") << "U.K" << false;
    QTest::newRow("Britain") << "Britain" << false;
    QTest::newRow("the United Kingdom's long name") << "Great Britain and Northern Ireland" << false;
    QTest::newRow("tab around uk") << "\tuk" << false;
    QTest::newRow("empty") << "" << false;
  }

  void countryIsUK() {
    QFETCH(QString, text);
    QFETCH(bool, uk);
    QCOMPARE(CountryIsUK(text), uk);
  }

  // Only a space or a tab starts a word. The first letter of each word is raised and the rest
  // lowered, so a letter after a hyphen or an apostrophe is lowered. For example, "CÔTE D'IVOIRE"
  // becomes "Côte D'ivoire": the D follows a space, and "IVOIRE" follows the apostrophe.
  void properCase_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("capitals") << "NEW ZEALAND" << "New Zealand";
    QTest::newRow("lower case") << "st. kitts" << "St. Kitts";
    QTest::newRow("two blanks and a tab") << "a  b\tc" << "A  B\tC";
    QTest::newRow("hyphen is no separator") << "guinea-bissau" << "Guinea-bissau";
    QTest::newRow("accented") << "CÔTE D'IVOIRE" << "Côte D'ivoire";
    QTest::newRow("empty") << "" << "";
  }

  void properCase() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ProperCase(text), expected);
  }

  // Whether a box gets the focus by mouse or by Tab, its whole text ends up selected.
  void gotFocusSelectsAll() {
    Harness h;
    QVERIFY(h.ShowActive());
    h.Box("txtCountry")->setText(QStringLiteral("Canada"));
    h.Box("txtPounds")->setText(QStringLiteral("12"));
    h.Box("txtOunces")->setText(QStringLiteral("7.5"));
    h.Box("txtPounds")->setFocus(Qt::MouseFocusReason);
    QCOMPARE(h.Box("txtPounds")->selectedText(), QStringLiteral("12"));
    QTest::keyClick(h.Box("txtPounds"), Qt::Key_Tab);
    QCOMPARE(h.Box("txtOunces")->selectedText(), QStringLiteral("7.5"));
    h.Box("txtCountry")->setFocus(Qt::MouseFocusReason);
    QCOMPARE(h.Box("txtCountry")->selectedText(), QStringLiteral("Canada"));
  }

  // Enter in the country box runs on the key going down and again on the key going up.
  void enterInCountryBoxRunsTwice() {
    // A key click is a press and then a release. In the country box each of the two makes a
    // request, so "uk" is sent twice as the United Kingdom's long name, no box is shown, and the
    // focus stays in the country box.
    Harness h;
    QVERIFY(h.ShowActive());
    h.Box("txtCountry")->setText(QStringLiteral("uk"));
    h.Box("txtPounds")->setText(QStringLiteral("3"));
    QTest::keyClick(h.Box("txtCountry"), Qt::Key_Return);
    QCOMPARE(h.Requests(), 2);
    QStringList countries;
    for (const QString& entry : h.Control().log) {
      if (entry.startsWith(QStringLiteral("put %1=").arg(kRecipientCountryCode))) countries << entry;
    }
    QCOMPARE(countries, QStringList(2, QStringLiteral("put %1=Great Britain And Northern Ireland")
                                           .arg(kRecipientCountryCode)));
    QVERIFY(h.sinks.dialogs.Messages().empty());
    QCOMPARE(QApplication::focusWidget(), h.Box("txtCountry"));
  }

  // The run puts the United Kingdom's name into the box, wider than the box: it shows from its start.
  void countryPutByTheRunShowsFromItsStart() {
    // keyClicks types the name one character at a time, leaving the cursor at its end. After the
    // run puts the longer name into the box, the cursor is back at 0 and nothing is selected.
    Harness h;
    QVERIFY(h.ShowActive());
    QLineEdit* box = h.Box("txtCountry");
    h.Box("txtPounds")->setText(QStringLiteral("3"));
    QTest::keyClicks(box, QStringLiteral("united kingdom"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(h.Requests(), 2);
    const QString name = QStringLiteral("Great Britain And Northern Ireland");
    QCOMPARE(box->text(), name);
    QVERIFY(QFontMetrics(box->font()).horizontalAdvance(name) > box->width());
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(box->cursorPosition(), 0);
    QVERIFY(!box->hasSelectedText());
    (void)box->grab();  // lays the text out as it is painted
    // The character at the box's left edge is the first: nothing of the text is scrolled out of sight there.
    QCOMPARE(box->cursorPositionAt(QPoint(0, box->height() / 2)), 0);
  }

  // While the key-down run still waits for its answer, the key going up does nothing.
  void keyUpDuringRunDoesNothing() {
    // The fake calls duringGetRates from inside the rates call. The released flag makes the hook
    // send the key-up only once, while the first run is still busy; a count of one request shows
    // that this key-up was ignored.
    Harness h;
    QVERIFY(h.ShowActive());
    h.Box("txtCountry")->setText(QStringLiteral("Canada"));
    h.Box("txtPounds")->setText(QStringLiteral("3"));
    bool released = false;
    h.Control().duringGetRates = [&] {
      if (released) return;
      released = true;
      QTest::keyRelease(h.Box("txtCountry"), Qt::Key_Return);
    };
    QTest::keyPress(h.Box("txtCountry"), Qt::Key_Return);
    QVERIFY(released);
    QCOMPARE(h.Requests(), 1);
  }

  // Every control listed here, the grid's table included, runs the request once on Enter: only the
  // country box also runs it on the key going up.
  void enterRunsOnce_data() {
    QTest::addColumn<QString>("control");
    for (const char* name : {"txtPounds", "txtOunces", "cmdCalculatePostage", "SSUltraGrid1", "txtNotes", "cmdPrint",
                             "SSHotLink1"}) {
      QTest::newRow(name) << QString::fromLatin1(name);
    }
  }

  void enterRunsOnce() {
    QFETCH(QString, control);
    Harness h;
    QVERIFY(h.ShowActive());
    h.Box("txtCountry")->setText(QStringLiteral("Canada"));
    h.Box("txtPounds")->setText(QStringLiteral("3"));
    QWidget* target = FindByName<QWidget>(h.window.get(), control);
    // For the grid, the focus and the key go to its inner table, the widget that takes key events
    // inside DataGrid.
    if (auto* grid = qobject_cast<DataGrid*>(target)) target = grid->Table();
    target->setFocus();
    // Waits for the focus to arrive before the key is sent, since focus changes can land after
    // setFocus returns.
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(h.Requests(), 1);
    QVERIFY(h.sinks.dialogs.Messages().empty());
  }

  // The keypad's Enter works like Return. With an empty country, the press and the release
  // together show one message and make no request.
  void enterWithEmptyCountryShowsOneMessage() {
    Harness h;
    QVERIFY(h.ShowActive());
    QTest::keyClick(h.Box("txtCountry"), Qt::Key_Enter);
    QCOMPARE(h.sinks.dialogs.Texts(), QStringList{kNoCountry});
    QCOMPARE(h.Requests(), 0);
  }

  // The country box refuses the drag on entry, and a drop sent to it anyway leaves its text as it
  // was.
  void dropOnCountryBoxChangesNothing() {
    Harness h;
    QVERIFY(h.ShowActive());
    QLineEdit* box = h.Box("txtCountry");
    box->setText(QStringLiteral("Canada"));
    QMimeData data;
    data.setText(QStringLiteral("Mexico"));
    QDragEnterEvent enter(box->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(box->rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
    QCOMPARE(box->text(), QStringLiteral("Canada"));
  }

  // The first print sends the window, by its object name, to the printer sink. The second print
  // fails in the sink, and the window shows nothing and logs nothing.
  void printAndIgnoredFailure() {
    Harness h;
    QVERIFY(h.ShowActive());
    QTest::mouseClick(h.Find<QPushButton>("cmdPrint"), Qt::LeftButton);
    QCOMPARE(h.sinks.printer.Printed(), QStringList{QStringLiteral("frmRatesIntl")});
    h.sinks.printer.SetFail(true);
    QTest::mouseClick(h.Find<QPushButton>("cmdPrint"), Qt::LeftButton);
    QVERIFY(h.sinks.dialogs.Messages().empty());
    QVERIFY(h.sinks.eventLog.Entries().empty());
  }

  // Only the Areas Served note is set, so only its heading appears. Text() joins lines with CRLF,
  // while the widget's plain text holds bare line feeds. Keys typed into the focused box change
  // neither.
  void notesBoxIsReadOnly() {
    Harness h;
    QVERIFY(h.ShowActive());
    h.Box("txtCountry")->setText(QStringLiteral("Canada"));
    h.Box("txtPounds")->setText(QStringLiteral("3"));
    h.Control().notes = {{kAreasServed, QStringLiteral("All")}};
    h.window->cmdCalculatePostage_Click();
    auto* notes = h.Find<NotesBox>("txtNotes");
    QCOMPARE(notes->Text(), QStringLiteral("Areas Served:\r\nAll\r\n\r\n"));
    QCOMPARE(notes->toPlainText(), QStringLiteral("Areas Served:\nAll\n\n"));
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("xyz"));
    QCOMPARE(notes->Text(), QStringLiteral("Areas Served:\r\nAll\r\n\r\n"));
  }

  // Closing a window before any run succeeds with no recordset to release. After one run the
  // second window holds a recordset, and closing it sets that back to null.
  void closeReleasesRecordset() {
    Harness h;
    QVERIFY(h.ShowActive());
    QVERIFY(h.window->close());  // before any request: nothing to release
    Harness h2;
    QVERIFY(h2.ShowActive());
    h2.Box("txtCountry")->setText(QStringLiteral("Canada"));
    h2.Box("txtPounds")->setText(QStringLiteral("3"));
    h2.window->cmdCalculatePostage_Click();
    QVERIFY(h2.window->RatesRecordset() != nullptr);
    QVERIFY(h2.window->close());
    QVERIFY(h2.window->RatesRecordset() == nullptr);
  }
};

GANTRY_QTEST_MAIN(WindowTest)
#include "window_qtest.moc"
