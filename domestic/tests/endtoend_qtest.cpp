// frmRates with the real rates control against the local HTTPS fake of the postal service.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "helpers/EndToEndFixture.h"
#include "helpers/RealMessageBoxes.h"
#include "helpers/WindowHarness.h"
#include "support/ProgramInfo.h"
#include "support/testing/QtTestMain.h"

using namespace gantry;
using namespace gantry::testing;

namespace {

// One RateV4 answer holding a single service, for a class pass.
std::string ClassAnswer(int classId, const char* mailService, const char* rate) {
  return "<?xml version=\"1.0\"?><RateV4Response><Package ID=\"0\"><ZipOrigination>90210</ZipOrigination>"
         "<ZipDestination>10017</ZipDestination><Zone>8</Zone><Postage CLASSID=\"" +
         std::to_string(classId) + "\"><MailService>" + mailService + "</MailService><Rate>" + rate +
         "</Rate></Postage></Package></RateV4Response>";
}

// The rows that the retail answer for all services leaves in the grid.
constexpr int kRetailRowsShown = 24 - 6;

constexpr char kMark[] = "&amp;lt;sup&amp;gt;&amp;amp;reg;&amp;lt;/sup&amp;gt;";

}  // namespace

class EndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const QString problem = m_fixture.Start(QStringLiteral("Ferrolin"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  void init() { m_fixture.Reset(); }

  // The service for any ZIP pair: the retail answer for all services, one service per class pass, and the
  // three delivery-time answers.
  void AnswerEverything() {
    auto& fake = m_fixture.Fake();
    fake.AnswerFixture("RateV4", "ratev4-retail-all.xml");
    fake.Answer("RateV4", ClassAnswer(3, (std::string("Express Mail") + kMark).c_str(), "31.60"), ">EXPRESS<");
    fake.Answer("RateV4", ClassAnswer(1, (std::string("Priority Mail") + kMark).c_str(), "10.20"), ">PRIORITY<");
    fake.Answer("RateV4", ClassAnswer(4, (std::string("Parcel Post") + kMark).c_str(), "9.49"), ">PARCEL<");
    fake.Answer("RateV4", ClassAnswer(6, (std::string("Media Mail") + kMark).c_str(), "4.00"), ">MEDIA<");
    fake.Answer("RateV4", ClassAnswer(7, "Library Mail", "3.80"), ">LIBRARY<");
    fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
    fake.AnswerFixture("ExpressMailCommitment", "expresscommitment.xml");
    fake.AnswerFixture("StandardB", "standardb.xml");
  }

  [[nodiscard]] std::unique_ptr<WindowHarness> NewWindow() const { return m_fixture.NewWindow(); }

  void fullRunWithDays() {
    AnswerEverything();
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(QStringLiteral("90210"), QStringLiteral("10017"), QStringLiteral("2"), QStringLiteral("0"));
    QVERIFY2(h->sinks.dialogs.Messages().empty(), qPrintable(h->sinks.dialogs.Texts().join(u'|')));
    QVERIFY(h->sinks.eventLog.Entries().empty());

    QStringList apis;
    for (const auto& request : m_fixture.Fake().Requests()) apis << QString::fromStdString(request.Field("API"));
    QCOMPARE(apis, (QStringList{"RateV4", "RateV4", "ExpressMailCommitment", "RateV4", "PriorityMail", "RateV4",
                                "StandardB", "RateV4", "StandardB", "RateV4", "StandardB"}));
    // The whole run, days included, goes over one kept-alive TLS connection.
    QCOMPARE(m_fixture.Fake().ConnectionCount(), std::size_t{1});
    QCOMPARE(m_fixture.Fake().HandshakeCount(), std::size_t{1});

    const QStringList classes = h->GridColumn("Class");
    const QStringList days = h->GridColumn("Days");
    // The answer's 24 services less its three Hold For Pickup and three Sunday/Holiday services.
    QCOMPARE(classes.size(), kRetailRowsShown);
    for (int i = 0; i < classes.size(); ++i) {
      QVERIFY2(!classes[i].contains(QStringLiteral("Hold For Pickup"), Qt::CaseInsensitive) &&
                   !classes[i].contains(QStringLiteral("Sunday/Holiday"), Qt::CaseInsensitive),
               qPrintable(classes[i]));
      const QString expected = classes[i].startsWith(QStringLiteral("Express Mail"))   ? QStringLiteral("2")
                               : classes[i].startsWith(QStringLiteral("Priority Mail")) ||
                                       classes[i].startsWith(QStringLiteral("First-Class"))
                                   ? QStringLiteral("4")
                                   : QStringLiteral("7");
      QCOMPARE(days[i], expected);
    }
    // The control decodes the twice-escaped name one level and drops its sup tags; the "&reg;" left is none of
    // the marks the window removes.
    QVERIFY(classes.contains(QStringLiteral("Express Mail&reg;")));
    QVERIFY(classes.contains(QStringLiteral("Library Mail")));
    // Sorted by the right-aligned commercial price (here the list price: the answer has no commercial prices).
    Recordset* rs = h->window->RatesRecordset();
    QVERIFY(rs->MoveFirst() == 0);
    QString previous;
    while (!rs->Eof()) {
      const QString commercial = rs->Text(QStringLiteral("Commercial"));
      QCOMPARE(commercial.size(), 6);
      QVERIFY(previous <= commercial);
      previous = commercial;
      QVERIFY(rs->MoveNext() == 0);
    }
    QCOMPARE(h->Grid()->Caption(), QStringLiteral("To ZIP 10017 - Postal Zone: 8 - All costs in USD ($)"));
    QCOMPARE(GetUserSetting(QStringLiteral("FromZIP")), QStringLiteral("90210"));

    const auto first = m_fixture.Fake().Requests().front();
    QVERIFY(first.Field("XML").find("<ZipOrigination>90210</ZipOrigination>") != std::string::npos);
    QVERIFY(first.Field("XML").find("SANDBOXUSER") != std::string::npos);
  }

  void getRatesFailure() {
    m_fixture.Fake().AnswerFixture("RateV4", "error-invalid-zip.xml");
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(QStringLiteral("90210"), QStringLiteral("00000"), QStringLiteral("1"), QStringLiteral("0"));
    // The description is the service's error number in brackets, then its text.
    const QString prefix =
        ProgramInfo::ExecutableName() +
        QStringLiteral("/20528/[-2147219497] Please enter a valid ZIP Code for the recipient.");
    QCOMPARE(h->sinks.eventLog.Lines().size(), 1);
    const QString line = h->sinks.eventLog.Lines().front();
    QVERIFY2(line.startsWith(prefix) && line.endsWith(QStringLiteral("/Unable to calculate postage")),
             qPrintable(line));
    const QString head = line.chopped(QStringLiteral("/Unable to calculate postage").size());
    QCOMPARE(h->sinks.dialogs.Texts(), QStringList{head + QStringLiteral("\r\nUnable to calculate postage")});
    QVERIFY(!line.contains(QStringLiteral("sandbox-secret")));
    QVERIFY(h->window->isEnabled());
  }

  void noServices() {
    m_fixture.Fake().Answer("RateV4",
                          "<?xml version=\"1.0\"?><RateV4Response><Package ID=\"0\"><ZipOrigination>10022"
                          "</ZipOrigination><ZipDestination>20008</ZipDestination><Zone>3</Zone></Package>"
                          "</RateV4Response>");
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(QStringLiteral("10022 "), QStringLiteral(" 20008"), QStringLiteral("1"), QStringLiteral("0"));
    QCOMPARE(h->sinks.dialogs.Texts(),
             QStringList{QStringLiteral("No information obtained for the ZIP codes specified - 10022 / 20008")});
    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t{1});
  }

  void inputCheckSendsNothing() {
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(QStringLiteral("1234"), QStringLiteral("20008"), QStringLiteral("1"), QStringLiteral("0"));
    QCOMPARE(h->sinks.dialogs.Texts(), QStringList{QStringLiteral("From ZIP code must be 5 digits long")});
    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t{0});
  }

  // While a request waits for its (held back) answer, Enter and a click reach the window and run nothing; the
  // run in progress then ends normally.
  void reentryDuringStalledRequest() {
    AnswerEverything();
    m_fixture.Fake().SetAnswerDelay(std::chrono::milliseconds(1500));
    auto h = NewWindow();
    QVERIFY(h);
    h->Find<QCheckBox>("chkCalculateTransit")->setChecked(false);
    QVERIFY(h->ShowActive());
    h->Box("txtToZip")->setFocus();
    bool poked = false;
    QTimer::singleShot(200, h->window.get(), [&] {
      poked = true;
      QVERIFY(h->window->CalculateBusy());
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(h->Box("txtToZip"), &enter);
      h->window->cmdCalculatePostage_Click();
      h->Find<QPushButton>("cmdCalculatePostage")->click();
    });
    h->Box("txtFromZip")->setText(QStringLiteral("90210"));
    h->Box("txtToZip")->setText(QStringLiteral("10017"));
    h->Box("txtPounds")->setText(QStringLiteral("2"));
    QTest::keyClick(h->Box("txtToZip"), Qt::Key_Return);
    QVERIFY(poked);
    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t{1});
    QVERIFY2(h->sinks.dialogs.Messages().empty(), qPrintable(h->sinks.dialogs.Texts().join(u'|')));
    QCOMPARE(h->Grid()->RowCount(), kRetailRowsShown);
    QCOMPARE(h->window->focusWidget(), h->Box("txtToZip"));
  }

  // Enter whose run shows a real modal box runs once and shows one box. The box takes the activation away from the
  // window and leaves it without a focus widget when it closes, while the same key goes on to the window.
  void enterRunsOnceWithARealBox_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("ending");  // how the one box's text ends
    QTest::addColumn<int>("requests");
    QTest::newRow("input message") << "1001A" << "To ZIP must be numeric" << 0;
    QTest::newRow("service error") << "00000" << "\r\nUnable to calculate postage" << 1;
  }

  void enterRunsOnceWithARealBox() {
    QFETCH(QString, to);
    QFETCH(QString, ending);
    QFETCH(int, requests);
    m_fixture.Fake().AnswerFixture("RateV4", "error-invalid-zip.xml");
    auto h = NewWindow();
    QVERIFY(h);
    h->Find<QCheckBox>("chkCalculateTransit")->setChecked(false);
    h->Box("txtFromZip")->setText(QStringLiteral("90210"));
    h->Box("txtToZip")->setText(to);
    h->Box("txtPounds")->setText(QStringLiteral("1"));
    QVERIFY(h->ShowActive());
    h->Box("txtToZip")->setFocus();
    RealMessageBoxes boxes;
    QTest::keyClick(h->window->windowHandle(), Qt::Key_Return);
    QCOMPARE(boxes.Texts().size(), 1);
    QVERIFY2(boxes.Texts().front().endsWith(ending), qPrintable(boxes.Texts().front()));
    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t(requests));
    QCOMPARE(h->sinks.eventLog.Entries().size(), std::size_t(requests));
    QVERIFY(h->window->isEnabled());
    QCOMPARE(h->window->focusWidget(), h->Box("txtToZip"));
  }

 private:
  EndToEndFixture<WindowHarness> m_fixture;
};

GANTRY_QTEST_MAIN(EndToEndTest)
#include "endtoend_qtest.moc"
