// frmBrisklow end to end: the real tracking control, created through a temporary registration store, against
// the local HTTPS fake of the postal service.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <sys/stat.h>

#include "helpers/BrisklowHarness.h"
#include "helpers/PindrelSandbox.h"
#include "support/ProgramInfo.h"
#include "support/Twips.h"
#include "support/VexoDummyRoutines.h"
#include "support/testing/QtTestMain.h"

using gantry::testing::BrisklowHarness;
using gantry::testing::PindrelSandbox;

namespace {

// The second line of every failure report; arg fills in the number as it was typed.
const QString kUnable = QStringLiteral("Unable to locate tracking information for '%1'");

// A well-formed answer with no events and no error: nothing sets the press's error, and the report
// comes only from the event count being below one.
const std::string kNoEvents = R"(<?xml version="1.0"?><TrackResponse><TrackInfo ID="X"></TrackInfo></TrackResponse>)";
// An error answer for the whole request; its number and description reach the report as
// "20528/[number] description", as the outcomes rows show.
const std::string kSummaryDown =
    R"(<?xml version="1.0"?><Error><Number>-2147219401</Number><Source>TrackV2</Source>)"
    R"(<Description>Summary service down.</Description><HelpFile/><HelpContext>1000440</HelpContext></Error>)";
const std::string kDetailDown =
    R"(<?xml version="1.0"?><Error><Number>-2147219402</Number><Source>TrackV2</Source>)"
    R"(<Description>Detail service down.</Description><HelpFile/><HelpContext>1000440</HelpContext></Error>)";
// Here the error sits inside TrackInfo instead of at the top; it is reported in the same form.
const std::string kNotFound =
    R"(<?xml version="1.0"?><TrackResponse><TrackInfo ID="NOTFOUND1"><Error><Number>-2147219302</Number>)"
    R"(<Description>The Postal Service could not locate the tracking information for your request.)"
    R"( Please verify your tracking number and try again later.</Description><HelpFile/><HelpContext/>)"
    R"(</Error></TrackInfo></TrackResponse>)";

// The summary fixture's status lines in order; the box shows each one followed by CRLF.
const QStringList kSummaryLines{
    QStringLiteral("Your item was delivered at 2:16 pm on October 12, 2013 in BROOKLYN, NY 11201."),
    QStringLiteral("Out for Delivery, October 12, 2013, 10:16 am, BROOKLYN, NY 11201"),
    QStringLiteral("Sorting Complete, October 12, 2013, 10:06 am, BROOKLYN, NY 11201"),
    QStringLiteral("Arrival at Post Office, October 12, 2013, 6:32 am, BROOKLYN, NY 11201"),
    QStringLiteral("Acceptance, October 12, 2013, 6:26 am, BROOKLYN, NY 11201"),
    QStringLiteral("Electronic Shipping Info Received, October 12, 2013"),
};
// The first-column texts of the ten rows the detail fixture yields, in the list's order.
const QStringList kDetailStatuses{
    QStringLiteral("Delivered, In/At Mailbox"), QStringLiteral("Out for Delivery"),
    QStringLiteral("Sorting Complete"),         QStringLiteral("Arrived at Post Office"),
    QStringLiteral("Departed USPS Facility"),   QStringLiteral("Arrived at USPS Facility"),
    QStringLiteral("Departed USPS Facility"),   QStringLiteral("Arrived at USPS Origin Facility"),
    QStringLiteral("Accepted at USPS Origin Sort Facility"), QStringLiteral("Shipping Label Created"),
};

// Builds the box text a press is expected to leave: {"a", "b"} gives "a\r\nb\r\n", with a CRLF
// after the last line as well.
QString CrLfLines(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text;
}

// The expected dialog text: BoxText("0/", "OUT4") gives "Brisklow/0/", a CRLF, then "Unable to
// locate tracking information for 'OUT4'".
QString BoxText(const QString& head, const QString& number) {
  return QStringLiteral("Brisklow/") + head + QStringLiteral("\r\n") + kUnable.arg(number);
}

// Column 0 of each row, so a whole list can be compared with one QCOMPARE.
QStringList Statuses(const gantry::EventListView& list) {
  QStringList statuses;
  for (int row = 0; row < list.ItemCount(); ++row) statuses << list.ItemText(row, 0);
  return statuses;
}

// All cells of one row, across every column the list has.
QStringList Row(const gantry::EventListView& list, int row) {
  QStringList cells;
  for (int column = 0; column < list.columnCount(); ++column) cells << list.ItemText(row, column);
  return cells;
}

}  // namespace

// One sandbox, with its fake and its registration store, serves every test; each test makes its
// own window through Window.
class TrackTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();

  void outcomes_data();
  void outcomes();
  void detail_rows_and_columns();
  void number_sent_as_typed_data();
  void number_sent_as_typed();
  void enter_sends_nothing();
  void two_presses_show_only_the_second();
  void second_press_during_a_waiting_request();
  void failed_press_logs_no_password();
  void close_during_a_request_waits_for_the_press();
  void refused_settings_send_nothing_data();
  void refused_settings_send_nothing();
  void new_press_shows_the_list_from_its_left_edge();

 private:
  // Routes the summary and the detail request for `number` to their own answers.
  void Route(const QString& number, const std::string& summary, const std::string& detail);
  // Each call gives a new window, with settings naming the fake saved before the window is
  // created.
  [[nodiscard]] std::unique_ptr<BrisklowHarness> Window() const {
    return std::make_unique<BrisklowHarness>(m_sandbox->Settings());
  }

  std::unique_ptr<PindrelSandbox> m_sandbox;
};

void TrackTest::initTestCase() {
  gantry::ProgramInfo::Init(QStringLiteral("Brisklow"));
  gantry::FrmBrisklow::InstallEventPump();
  m_sandbox = std::make_unique<PindrelSandbox>();
  // Without a registered control no test can run, so the whole case is skipped with the reason.
  if (!m_sandbox->Problem().isEmpty()) QSKIP(qPrintable(m_sandbox->Problem()));
}

void TrackTest::cleanup() {
  // Undoes any answer delay a test set, so a slow test does not slow the next one.
  m_sandbox->fake.SetAnswerDelay(std::chrono::milliseconds(0));
  // RequestCount and Requests then count only the current test's requests.
  m_sandbox->fake.ClearRecords();
}

void TrackTest::Route(const QString& number, const std::string& summary, const std::string& detail) {
  // Patterns end the request XML the way number_sent_as_typed sees it: for OUT1 the summary
  // pattern is ID="OUT1"></TrackID></TrackRequest>, which a detail request, closing with
  // TrackFieldRequest, cannot match.
  const std::string id = "ID=\"" + number.toStdString() + "\"></TrackID></";
  m_sandbox->fake.Answer("TrackV2", summary, id + "TrackRequest>");
  m_sandbox->fake.Answer("TrackV2", detail, id + "TrackFieldRequest>");
}

void TrackTest::outcomes_data() {
  const std::string summary = m_sandbox->fake.Fixture("trackv2-summary-delivered.xml");
  const std::string detail = m_sandbox->fake.Fixture("trackv2-detail-delivered.xml");
  QTest::addColumn<QString>("number");
  QTest::addColumn<QByteArray>("summaryAnswer");
  QTest::addColumn<QByteArray>("detailAnswer");
  QTest::addColumn<QString>("info");
  QTest::addColumn<QStringList>("rows");
  // Each row uses its own number, so the routes it adds cannot answer another row's requests.
  QTest::addColumn<QString>("box");  // empty: no box and no log entry
  QTest::addColumn<QString>("log");

  const auto bytes = [](const std::string& s) { return QByteArray::fromStdString(s); };
  QTest::newRow("both succeed with events")
      << "OUT1" << bytes(summary) << bytes(detail) << CrLfLines(kSummaryLines) << kDetailStatuses << QString()
      << QString();
  // The control keeps the summary's events when the detail request fails.
  QTest::newRow("detail fails after summary")
      << "OUT2" << bytes(summary) << bytes(kDetailDown) << CrLfLines(kSummaryLines) << kSummaryLines
      << BoxText("20528/[-2147219402] Detail service down.", "OUT2")
      << "Brisklow/20528/[-2147219402] Detail service down./" + kUnable.arg("OUT2");
  // The list is still filled from the detail answer although the summary failed; only the box
  // stays empty.
  QTest::newRow("summary fails, detail succeeds")
      << "OUT3" << bytes(kSummaryDown) << bytes(detail) << QString() << kDetailStatuses
      << BoxText("20528/[-2147219401] Summary service down.", "OUT3")
      << "Brisklow/20528/[-2147219401] Summary service down./" + kUnable.arg("OUT3");
  // No error is raised, so the head is the number 0, a slash and an empty description; in the log
  // line that empty description gives the doubled slash.
  QTest::newRow("both succeed with no events")
      << "OUT4" << bytes(kNoEvents) << bytes(kNoEvents) << QString() << QStringList() << BoxText("0/", "OUT4")
      << "Brisklow/0//" + kUnable.arg("OUT4");
  // Both requests fail and the detail's error is the one reported, so a later failure replaces an
  // earlier one in the report.
  QTest::newRow("both fail") << "OUT5" << bytes(kSummaryDown) << bytes(kDetailDown) << QString() << QStringList()
                             << BoxText("20528/[-2147219402] Detail service down.", "OUT5")
                             << "Brisklow/20528/[-2147219402] Detail service down./" + kUnable.arg("OUT5");
  const QString notFound = QStringLiteral(
      "20528/[-2147219302] The Postal Service could not locate the tracking information for your request. "
      "Please verify your tracking number and try again later.");
  QTest::newRow("number the service cannot find")
      << "NOTFOUND1" << bytes(kNotFound) << bytes(kNotFound) << QString() << QStringList()
      << BoxText(notFound, "NOTFOUND1") << "Brisklow/" + notFound + "/" + kUnable.arg("NOTFOUND1");
}

void TrackTest::outcomes() {
  QFETCH(QString, number);
  QFETCH(QByteArray, summaryAnswer);
  QFETCH(QByteArray, detailAnswer);
  QFETCH(QString, info);
  QFETCH(QStringList, rows);
  QFETCH(QString, box);
  QFETCH(QString, log);
  Route(number, summaryAnswer.toStdString(), detailAnswer.toStdString());
  auto h = Window();
  h->Number()->setText(number);
  // click() runs the whole press at once; nothing needs the window shown for it.
  h->Track()->click();

  // A row with an empty box expects no dialog at all, not one with empty text.
  QCOMPARE(h->sinks.dialogs.Texts(), box.isEmpty() ? QStringList() : QStringList{box});
  QCOMPARE(h->sinks.eventLog.Lines(), log.isEmpty() ? QStringList() : QStringList{log});
  QCOMPARE(h->Info()->Text(), info);
  QCOMPARE(Statuses(*h->List()), rows);
  // Both requests go out whatever the first answer was, because the settings were read.
  QCOMPARE(m_sandbox->fake.RequestCount(), std::size_t{2});
  // The hourglass set at the start of the press must be gone when it returns, whatever the
  // outcome.
  QCOMPARE(gantry::ScreenPointer(), gantry::kPointerDefault);
}

void TrackTest::detail_rows_and_columns() {
  Route(QStringLiteral("ROWS1"), m_sandbox->fake.Fixture("trackv2-summary-delivered.xml"),
        m_sandbox->fake.Fixture("trackv2-detail-delivered.xml"));
  auto h = Window();
  h->Number()->setText(QStringLiteral("ROWS1"));
  h->Track()->click();

  const gantry::EventListView& list = *h->List();
  QCOMPARE(Statuses(list), kDetailStatuses);
  // The company column is empty in the fixture; every other column of the first and last rows is
  // filled.
  QCOMPARE(Row(list, 0), (QStringList{"Delivered, In/At Mailbox", "April 28, 2015", "9:01 am", "HANNA CITY", "IL",
                                      "61536", "", "AuthorizedAgent=false"}));
  QCOMPARE(Row(list, 9), (QStringList{"Shipping Label Created", "April 23, 2015", "11:36 pm", "ARGYLE", "TX",
                                      "76226", "", "AuthorizedAgent=false"}));
  // The first column gets the press's 1600 twips, whatever width the window's font would give it.
  QCOMPARE(list.columnWidth(0), gantry::TwipsToPixels(1600));
  QCOMPARE(list.View(), gantry::kListViewReport);
  // The press turns sorting off, so the rows keep the order of the answer.
  QVERIFY(!list.Sorted());
}

void TrackTest::number_sent_as_typed_data() {
  QTest::addColumn<QString>("number");
  // Blanks around the number must reach the service untouched.
  QTest::newRow("blanks around it") << "  EJ958083578US ";
  // An empty number still sends both requests.
  QTest::newRow("empty") << "";
}

void TrackTest::number_sent_as_typed() {
  QFETCH(QString, number);
  const std::string summary = m_sandbox->fake.Fixture("trackv2-summary-testmode.xml");
  // The same test-mode answer serves both requests, since it does not depend on which number was
  // asked.
  Route(number, summary, summary);
  auto h = Window();
  h->Number()->setText(number);
  h->Track()->click();

  const auto requests = m_sandbox->fake.Requests();
  QCOMPARE(requests.size(), std::size_t{2});
  const std::string id = "<TrackID ID=\"" + number.toStdString() + "\"></TrackID>";
  // Both requests carry the sandbox's user id and password as attributes of the root element.
  const std::string credentials = std::string(" USERID=\"") + gantry::testing::kSandboxUserId + "\" PASSWORD=\"" +
                                  gantry::testing::kSandboxPassword + "\">";
  QCOMPARE(requests[0].Field("API"), std::string("TrackV2"));
  QCOMPARE(requests[0].Field("XML"), "<TrackRequest" + credentials + id + "</TrackRequest>");
  QCOMPARE(requests[1].Field("XML"), "<TrackFieldRequest" + credentials + id + "</TrackFieldRequest>");
  // The "?" that ends the server URL in the press leaves the path bare, with the fields sent apart
  // from it.
  QCOMPARE(requests[0].path, std::string("/ShippingAPI.dll"));
  // Whatever the number, the test-mode answer gives these four summary lines.
  QCOMPARE(h->Info()->Text(), CrLfLines({QStringLiteral("Your item was delivered at 8:10 am on June 1 in Wilmington DE 19801."),
                                         QStringLiteral("May 30 11:07 am NOTICE LEFT WILMINGTON DE 19801."),
                                         QStringLiteral("May 30 10:08 am ARRIVAL AT UNIT WILMINGTON DE 19850."),
                                         QStringLiteral("May 29 9:55 am ACCEPT OR PICKUP EDGEWATER NJ 07020.")}));
  QCOMPARE(h->List()->ItemCount(), 4);
  QVERIFY(h->sinks.dialogs.Messages().empty());
}

void TrackTest::enter_sends_nothing() {
  auto h = Window();
  // Keys reach the number box only when the window is shown and active.
  QVERIFY(h->ShowActive());
  h->Number()->setFocus();
  QTest::keyClicks(h->Number(), QStringLiteral("EJ958083578US"));
  QTest::keyClick(h->Number(), Qt::Key_Return);
  // Both the main Return key and the keypad Enter are tried, since either could trigger a default
  // button.
  QTest::keyClick(h->Number(), Qt::Key_Enter);
  // Lets any click queued by the keys run before the requests are counted.
  QCoreApplication::processEvents();
  QCOMPARE(m_sandbox->fake.RequestCount(), std::size_t{0});
  QVERIFY(h->sinks.dialogs.Messages().empty());
  QCOMPARE(h->List()->ItemCount(), 0);
}

void TrackTest::two_presses_show_only_the_second() {
  Route(QStringLiteral("FIRST1"), m_sandbox->fake.Fixture("trackv2-summary-delivered.xml"),
        m_sandbox->fake.Fixture("trackv2-detail-delivered.xml"));
  const std::string testMode = m_sandbox->fake.Fixture("trackv2-summary-testmode.xml");
  Route(QStringLiteral("SECOND2"), testMode, m_sandbox->fake.Fixture("trackv2-detail-short.xml"));
  auto h = Window();
  h->Number()->setText(QStringLiteral("FIRST1"));
  h->Track()->click();
  // The first press has to fill ten rows for the second press's smaller list to show anything was
  // cleared.
  QCOMPARE(h->List()->ItemCount(), 10);
  h->Number()->setText(QStringLiteral("SECOND2"));
  h->Track()->click();

  QVERIFY(h->Info()->Text().startsWith(QStringLiteral("Your item was delivered at 8:10 am on June 1")));
  // Four CRLFs mean the second press's four summary lines alone, with none left from the first
  // press.
  QCOMPARE(h->Info()->Text().count(QStringLiteral("\r\n")), 4);
  QCOMPARE(Statuses(*h->List()), (QStringList{"DELIVERED", "ENROUTE", "ACCEPTANCE"}));
  QVERIFY(h->sinks.dialogs.Messages().empty());
}

void TrackTest::second_press_during_a_waiting_request() {
  Route(QStringLiteral("STALL1"), m_sandbox->fake.Fixture("trackv2-summary-delivered.xml"),
        m_sandbox->fake.Fixture("trackv2-detail-delivered.xml"));
  // 1.5 seconds keeps the first press waiting in its summary request long enough for the event
  // pump to run the timer.
  m_sandbox->fake.SetAnswerDelay(std::chrono::milliseconds(1500));
  auto h = Window();
  h->Number()->setText(QStringLiteral("STALL1"));
  int pressesDuringWait = -1;
  // Runs from the event pump while the first press waits for its summary answer.
  QTimer::singleShot(0, h->window.get(), [&] {
    h->Track()->click();
    // Read after the nested press returned: 1 means it had finished and undone its count while the
    // first press was still running.
    pressesDuringWait = h->window->PressesRunning();
  });
  h->Track()->click();

  QCOMPARE(pressesDuringWait, 1);
  const QStringList boxes = h->sinks.dialogs.Texts();
  // The only dialog is the nested press's, turned away because the control was busy; the first
  // press, with its own error, finishes cleanly.
  QCOMPARE(boxes, QStringList{BoxText("20144/Busy performing current action.", "STALL1")});
  QCOMPARE(h->Info()->Text(), CrLfLines(kSummaryLines));
  QCOMPARE(Statuses(*h->List()), kDetailStatuses);
  // The nested press sent nothing; these two requests are the first press's.
  QCOMPARE(m_sandbox->fake.RequestCount(), std::size_t{2});
  QCOMPARE(h->window->PressesRunning(), 0);
  QCOMPARE(gantry::ScreenPointer(), gantry::kPointerDefault);
}

void TrackTest::failed_press_logs_no_password() {
  Route(QStringLiteral("PWFAIL1"), kSummaryDown, kDetailDown);
  auto h = Window();
  h->Number()->setText(QStringLiteral("PWFAIL1"));
  h->Track()->click();

  const auto requests = m_sandbox->fake.Requests();
  QCOMPARE(requests.size(), std::size_t{2});
  // The request does carry the password, so the checks below are not passing for want of one.
  QVERIFY(requests[0].Field("XML").find(gantry::testing::kSandboxPassword) != std::string::npos);
  const QStringList lines = h->sinks.eventLog.Lines();
  QCOMPARE(lines.size(), 1);
  QVERIFY(!lines[0].contains(QString::fromLatin1(gantry::testing::kSandboxPassword)));
  QVERIFY(!h->sinks.dialogs.Texts().value(0).contains(QString::fromLatin1(gantry::testing::kSandboxPassword)));
}

void TrackTest::close_during_a_request_waits_for_the_press() {
  Route(QStringLiteral("CLOSE1"), m_sandbox->fake.Fixture("trackv2-summary-delivered.xml"),
        m_sandbox->fake.Fixture("trackv2-detail-delivered.xml"));
  // 30 seconds is far longer than the test should take, so an early end can only come from the
  // pending close.
  m_sandbox->fake.SetAnswerDelay(std::chrono::seconds(30));
  auto h = Window();
  QVERIFY(h->ShowActive());
  h->Number()->setText(QStringLiteral("CLOSE1"));
  bool stillOpenDuringWait = false;
  QTimer::singleShot(0, h->window.get(), [&] {
    // While a press runs, closeEvent ignores the close and marks it pending; the pump hook then
    // ends the wait.
    h->window->close();
    stillOpenDuringWait = h->window->isVisible();
  });
  h->Track()->click();

  // The window was still visible right after close(), because the close was held back.
  QVERIFY(stillOpenDuringWait);
  // The wait ended at once instead of running into the answer delay, and the press reported it.
  QCOMPARE(h->sinks.dialogs.Messages().size(), std::size_t{1});
  // The single dialog is the press's own report of the interrupted wait.
  QVERIFY(h->sinks.dialogs.Texts()[0].contains(QStringLiteral("Interrupted.")));
  // The window goes only after the press has returned and the deferred close has run, so this
  // polls.
  QTRY_VERIFY(!h->window->isVisible());
}

// How the settings file is spoiled before a press.
enum class Spoil { ReadableByOthers, NotAHost, LinkToNoFile };
// Needed so Spoil can be a column in the data table and be read back with QFETCH.
Q_DECLARE_METATYPE(Spoil)

void TrackTest::refused_settings_send_nothing_data() {
  QTest::addColumn<Spoil>("spoil");
  // A piece of the settings' own error description that the row must produce.
  QTest::addColumn<QString>("says");
  QTest::newRow("readable by others, as an editor under umask 002 writes it")
      << Spoil::ReadableByOthers << QStringLiteral("can be read or written by other users");
  QTest::newRow("a host that is more than a host") << Spoil::NotAHost << QStringLiteral("The setting WebToolsHost");
  QTest::newRow("a link to no file") << Spoil::LinkToNoFile << QStringLiteral("is a symbolic link to");
}

// A refused settings file is what the press reports, with the text the rates windows show for it, and no request
// goes out with the defaults in its place.
void TrackTest::refused_settings_send_nothing() {
  QFETCH(Spoil, spoil);
  QFETCH(QString, says);
  Route(QStringLiteral("REFUSED1"), m_sandbox->fake.Fixture("trackv2-summary-delivered.xml"),
        m_sandbox->fake.Fixture("trackv2-detail-delivered.xml"));
  auto h = Window();
  // The harness saved a valid file first; each case then spoils that file.
  QVERIFY(h->saved);
  const QString path = gantry::WebToolsSettings::FilePath();
  const QByteArray name = QFile::encodeName(path);
  switch (spoil) {
    case Spoil::ReadableByOthers:
      // 0664 lets group and others read the file, which Load refuses.
      QCOMPARE(::chmod(name.constData(), 0664), 0);
      break;
    case Spoil::NotAHost:
      // Permissions are fine here (0600); what Load refuses is the path and query after the host.
      QVERIFY(h->home.WriteFile(QStringLiteral("WebTools.conf"),
                                "[General]\nWebToolsHost=" + m_sandbox->Settings().host.toUtf8() + "/x?y=\n", 0600));
      break;
    case Spoil::LinkToNoFile:
      QVERIFY(QFile::remove(path));
      // The settings path becomes a link to a file that does not exist.
      QVERIFY(QFile::link(h->home.Path() + QStringLiteral("/moved/WebTools.conf"), path));
      break;
  }
  gantry::WebToolsSettings settings;
  // The expected report is taken from a separate load of the spoiled file: a number n with
  // description d gives the head "n/d".
  const int number = settings.Load();
  QVERIFY(number != 0);
  QVERIFY2(settings.LastErrorDescription().contains(says), qPrintable(settings.LastErrorDescription()));
  const QString head = QString::number(number) + u'/' + settings.LastErrorDescription();

  h->Number()->setText(QStringLiteral("REFUSED1"));
  h->Track()->click();

  // No request goes out, not even with default values.
  QCOMPARE(m_sandbox->fake.RequestCount(), std::size_t{0});
  QCOMPARE(h->sinks.dialogs.Texts(), QStringList{BoxText(head, QStringLiteral("REFUSED1"))});
  QCOMPARE(h->sinks.eventLog.Lines(), QStringList{"Brisklow/" + head + u'/' + kUnable.arg("REFUSED1")});
  // The box and the list stay empty because neither request was sent.
  QCOMPARE(h->Info()->Text(), QString());
  QCOMPARE(h->List()->ItemCount(), 0);
  QCOMPARE(gantry::ScreenPointer(), gantry::kPointerDefault);
}

// Each press shows its events from the list's first column, wherever the user had scrolled the last ones.
void TrackTest::new_press_shows_the_list_from_its_left_edge() {
  Route(QStringLiteral("SCROLL1"), m_sandbox->fake.Fixture("trackv2-summary-delivered.xml"),
        m_sandbox->fake.Fixture("trackv2-detail-delivered.xml"));
  auto h = Window();
  QVERIFY(h->ShowActive());
  h->Number()->setText(QStringLiteral("SCROLL1"));
  h->Track()->click();
  QScrollBar* bar = h->List()->horizontalScrollBar();
  // Polls until layout gives the scroll bar a range.
  QTRY_VERIFY(bar->maximum() > 0);  // the eight columns are wider than the list
  // Scrolls to the far right, so that a reset to 0 is observable.
  bar->setValue(bar->maximum());
  QCOMPARE(bar->value(), bar->maximum());

  h->Track()->click();
  // Lets any layout or scrolling deferred by the refill run before the bar is read.
  QCoreApplication::processEvents();
  QCOMPARE(h->List()->ItemCount(), 10);
  // After the second press the list is back at its left edge, even though the user had scrolled
  // it.
  QCOMPARE(bar->value(), 0);
  QVERIFY(h->sinks.dialogs.Messages().empty());
}

GANTRY_QTEST_MAIN(TrackTest)
#include "track_qtest.moc"
