// frmRatesIntl with the real rates control against the local HTTPS fake of the postal service.
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QXmlStreamReader>

#include "helpers/IntlWindowHarness.h"
#include "helpers/MolvaneSandbox.h"
#include "support/ProgramInfo.h"

using namespace gantry;
using namespace gantry::testing;
using testsupport::Fault;

namespace {

// The text of the first element named `name` in a document, as the rates control reads an element without
// children: decoded, with the blanks right after and right before its tags dropped.
QString FixtureElementText(const std::string& xml, const QString& name) {
  QXmlStreamReader reader(QByteArray::fromStdString(xml));
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name) {
      QString text = reader.readElementText();
      const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; };
      while (!text.isEmpty() && blank(text.back())) text.chop(1);
      while (!text.isEmpty() && blank(text.front())) text.remove(0, 1);
      return text;
    }
  }
  return QString();
}

// The notes box text the window builds from a fixture's six notes (all of them not blank).
QString ExpectedNotes(const std::string& xml) {
  const std::pair<const char*, const char*> notes[] = {
      {"AreasServed", "Areas Served:"}, {"CustomsForms", "Customs Forms:"}, {"ExpressMail", "Express Mail:"},
      {"Restrictions", "Restrictions:"}, {"Prohibitions", "Prohibitions:"}, {"Observations", "Observations:"}};
  QString text;
  for (const auto& [element, heading] : notes) {
    text += QString::fromLatin1(heading) + QStringLiteral("\r\n") +
            FixtureElementText(xml, QString::fromLatin1(element)) + QStringLiteral("\r\n\r\n");
  }
  return text;
}

const QString kCanadaCaption = QStringLiteral("International Rates (5 returned) to Canada - All costs in USD ($)");

}  // namespace

class EndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    ProgramInfo::Init(QStringLiteral("FerrolinIntl"));
    RatesWindowBase::InstallEventPump();
    QVERIFY2(m_sandbox.Problem().isEmpty(), qPrintable(m_sandbox.Problem()));
  }

  void init() {
    m_sandbox.fake.ClearRecords();
    m_sandbox.fake.SetFault(Fault::None);
    m_sandbox.fake.SetAnswerDelay(std::chrono::milliseconds(0));
    m_sandbox.fake.AnswerFixture("IntlRateV2", "intlratev2-canada.xml");
  }

  [[nodiscard]] std::unique_ptr<IntlWindowHarness> NewWindow() const {
    auto h = std::make_unique<IntlWindowHarness>(m_sandbox.CreateControl());
    if (!m_sandbox.WriteSettings()) return nullptr;
    return h;
  }

  [[nodiscard]] QString SentCountry(std::size_t request = 0) const {
    const auto requests = m_sandbox.fake.Requests();
    if (request >= requests.size()) return QStringLiteral("<no request>");
    return FixtureElementText(requests[request].Field("XML"), QStringLiteral("Country"));
  }

  void canada() {
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(QStringLiteral("canada"), QStringLiteral("3"), QStringLiteral("0"));
    QVERIFY2(h->sinks.dialogs.Messages().empty(), qPrintable(h->sinks.dialogs.Texts().join(u'|')));
    QVERIFY(h->sinks.eventLog.Entries().empty());

    QCOMPARE(m_sandbox.fake.RequestCount(), std::size_t{1});
    const auto request = m_sandbox.fake.Requests().front();
    QCOMPARE(request.Field("API"), std::string("IntlRateV2"));
    const std::string xml = request.Field("XML");
    QVERIFY2(xml.find("SANDBOXUSER") != std::string::npos, xml.c_str());
    QCOMPARE(SentCountry(), QStringLiteral("Canada"));
    QCOMPARE(FixtureElementText(xml, QStringLiteral("Pounds")), QStringLiteral("3"));
    QCOMPARE(FixtureElementText(xml, QStringLiteral("CommercialFlag")), QStringLiteral("Y"));

    // Sorted by the commercial price (else the list price); equal prices keep the answer's order.
    QCOMPARE(h->GridColumn("Class"),
             (QStringList{"First-Class Package International Service**", "Priority Mail International",
                          "Express Mail International", "Global Express Guaranteed (GXG)**", "USPS GXG Envelopes**"}));
    QCOMPARE(h->GridColumn("VexoID"), (QStringList{"5", "4", "3", "1", "2"}));
    QCOMPARE(h->GridColumn("Retail"), (QStringList{"17.95", "44.70", "66.45", "88.00", "88.00"}));
    QCOMPARE(h->GridColumn("Commercial"), (QStringList{"17.95", "41.12", "60.47", "77.44", "77.44"}));
    QCOMPARE(h->GridColumn("Days"), (QStringList{"0", "6", "3", "1", "1"}));
    QCOMPARE(h->Grid()->Caption(), kCanadaCaption);
    QVERIFY(!h->Grid()->IsColumnHidden(QStringLiteral("Commercial")));
    QVERIFY(h->Grid()->IsColumnHidden(QStringLiteral("VexoID")));
    QCOMPARE(h->Notes(), ExpectedNotes(m_sandbox.fake.Fixture("intlratev2-canada.xml")));
    QCOMPARE(h->Status(), QStringLiteral("Note: All Days are approximate"));
  }

  // No service with a commercial price: the three-column layout. The second package's error is not read,
  // since the window asks for one package.
  void withoutCommercialPrices() {
    m_sandbox.fake.AnswerFixture("IntlRateV2", "intlratev2-package-error.xml");
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(QStringLiteral("Albania"), QStringLiteral("0"), QStringLiteral("2"));
    QVERIFY2(h->sinks.dialogs.Messages().empty(), qPrintable(h->sinks.dialogs.Texts().join(u'|')));
    QCOMPARE(h->GridColumn("Class"), QStringList{QStringLiteral("First-Class Mail International Postcard")});
    QCOMPARE(h->GridColumn("Retail"), QStringList{QStringLiteral("1.15")});
    QCOMPARE(h->GridColumn("Days"), QStringList{QStringLiteral("0")});
    QVERIFY(h->Grid()->IsColumnHidden(QStringLiteral("Commercial")));
    const double w = h->Grid()->VisibleWidth();
    QVERIFY(std::abs(h->Grid()->ColumnWidth(QStringLiteral("Class")) - 0.7 * w) <= 15.0);
    QVERIFY(std::abs(h->Grid()->ColumnWidth(QStringLiteral("Retail")) - 0.2 * w) <= 15.0);
    QCOMPARE(h->Notes(), ExpectedNotes(m_sandbox.fake.Fixture("intlratev2-package-error.xml")));
    QCOMPARE(h->Grid()->Caption(),
             QStringLiteral("International Rates (1 returned) to Albania - All costs in USD ($)"));
  }

  void countries_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");  // the box and the caption
    QTest::addColumn<QString>("sent");   // the request's Country
    const char* uk = "Great Britain And Northern Ireland";
    QTest::newRow("uk with blanks") << " uk " << uk << uk;
    QTest::newRow("g.b.") << "g.b." << uk << uk;
    QTest::newRow("England") << "England" << uk << uk;
    QTest::newRow("NORTHERN IRELAND") << "NORTHERN IRELAND" << uk << uk;
    QTest::newRow("fr") << "fr" << "Fr" << "France";
    QTest::newRow("st. kitts") << "st. kitts" << "St. Kitts" << "St. Kitts";
  }

  void countries() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, sent);
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(typed, QStringLiteral("3"), QStringLiteral("0"));
    QVERIFY2(h->sinks.dialogs.Messages().empty(), qPrintable(h->sinks.dialogs.Texts().join(u'|')));
    QCOMPARE(SentCountry(), sent);
    QCOMPARE(h->Box("txtCountry")->text(), shown);
    QCOMPARE(h->Grid()->Caption(),
             QStringLiteral("International Rates (5 returned) to ") + shown +
                 QStringLiteral(" - All costs in USD ($)"));
  }

  void blankCountrySendsNothing() {
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(QStringLiteral("   "), QStringLiteral("3"), QStringLiteral("0"));
    QCOMPARE(h->sinks.dialogs.Texts(), QStringList{QStringLiteral("You must specify a destination country")});
    QCOMPARE(m_sandbox.fake.RequestCount(), std::size_t{0});
  }

  // The country us goes to the domestic request, which the service refuses for want of ZIP codes.
  void usGoesDomestic() {
    m_sandbox.fake.AnswerFixture("RateV4", "error-invalid-zip.xml");
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(QStringLiteral("us"), QStringLiteral("3"), QStringLiteral("0"));
    QCOMPARE(h->Box("txtCountry")->text(), QStringLiteral("Us"));
    QCOMPARE(h->sinks.eventLog.Lines().size(), 1);
    QVERIFY2(h->sinks.eventLog.Lines().front().endsWith(QStringLiteral("/Unable to calculate postage")),
             qPrintable(h->sinks.eventLog.Lines().front()));
    for (const auto& request : m_sandbox.fake.Requests()) QVERIFY(request.Field("API") != "IntlRateV2");
  }

  // A failed request leaves the grid, its caption and the notes of the last complete run.
  void failureKeepsLastResults_data() {
    QTest::addColumn<QString>("answer");  // fixture, or "" for a server fault
    QTest::newRow("service error") << "error-toplevel-intl-mail-type.xml";
    QTest::newRow("status 500") << "";
  }

  void failureKeepsLastResults() {
    QFETCH(QString, answer);
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(QStringLiteral("Canada"), QStringLiteral("3"), QStringLiteral("0"));
    const QString notes = h->Notes();
    QCOMPARE(h->Grid()->RowCount(), 5);
    if (answer.isEmpty()) {
      m_sandbox.fake.SetFault(Fault::Status500);
    } else {
      m_sandbox.fake.AnswerFixture("IntlRateV2", answer.toStdString());
    }
    h->Calculate(QStringLiteral("Mexico"), QStringLiteral("1"), QStringLiteral("0"));
    QCOMPARE(h->sinks.dialogs.Texts().size(), 1);
    QVERIFY2(h->sinks.dialogs.Texts().front().endsWith(QStringLiteral("\r\nUnable to calculate postage")),
             qPrintable(h->sinks.dialogs.Texts().front()));
    if (!answer.isEmpty()) {
      QVERIFY(h->sinks.dialogs.Texts().front().contains(QStringLiteral("Invalid International Mail Type")));
    }
    QVERIFY(!h->sinks.eventLog.Lines().front().contains(QStringLiteral("sandbox-secret")));
    QCOMPARE(h->Grid()->RowCount(), 5);
    QCOMPARE(h->Grid()->Caption(), kCanadaCaption);
    QCOMPARE(h->Notes(), notes);
    QVERIFY(h->window->isEnabled());
    QCOMPARE(h->Status(), QStringLiteral("Note: All Days are approximate"));
  }

  // Enter in the country box: a run on the key going down and a second on the key going up.
  void enterInCountryBox() {
    auto h = NewWindow();
    QVERIFY(h);
    QVERIFY(h->ShowActive());
    h->Box("txtCountry")->setText(QStringLiteral("uk"));
    h->Box("txtPounds")->setText(QStringLiteral("3"));
    QTest::keyClick(h->Box("txtCountry"), Qt::Key_Return);
    QCOMPARE(m_sandbox.fake.RequestCount(), std::size_t{2});
    QCOMPARE(SentCountry(0), QStringLiteral("Great Britain And Northern Ireland"));
    QCOMPARE(SentCountry(1), QStringLiteral("Great Britain And Northern Ireland"));
    QVERIFY(h->sinks.dialogs.Messages().empty());
    QCOMPARE(h->Grid()->RowCount(), 5);
  }

  // The key going up while the first run still waits for its answer runs nothing.
  void keyUpDuringRequest() {
    m_sandbox.fake.SetAnswerDelay(std::chrono::milliseconds(800));
    auto h = NewWindow();
    QVERIFY(h);
    QVERIFY(h->ShowActive());
    h->Box("txtCountry")->setText(QStringLiteral("Canada"));
    h->Box("txtPounds")->setText(QStringLiteral("3"));
    bool released = false;
    QTimer::singleShot(100, h->window.get(), [&] {
      released = true;
      QVERIFY(h->window->CalculateBusy());
      QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(h->Box("txtCountry"), &up);
    });
    QTest::keyPress(h->Box("txtCountry"), Qt::Key_Return);
    QVERIFY(released);
    QCOMPARE(m_sandbox.fake.RequestCount(), std::size_t{1});
    QCOMPARE(h->Grid()->RowCount(), 5);
    QVERIFY(h->sinks.dialogs.Messages().empty());
  }

 private:
  MolvaneSandbox m_sandbox;
};

QTEST_MAIN(EndToEndTest)
#include "endtoend_qtest.moc"
