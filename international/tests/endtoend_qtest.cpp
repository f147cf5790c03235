// frmRatesIntl with the real rates control against the local HTTPS fake of the postal service.
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QXmlStreamReader>

#include "helpers/EndToEndFixture.h"
#include "helpers/IntlWindowHarness.h"
#include "helpers/RealMessageBoxes.h"
#include "helpers/WindowLook.h"
#include "support/ProgramInfo.h"
#include "support/testing/QtTestMain.h"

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
    const QString problem = m_fixture.Start(QStringLiteral("FerrolinIntl"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  void init() {
    m_fixture.Reset();
    m_fixture.Fake().AnswerFixture("IntlRateV2", "intlratev2-canada.xml");
  }

  [[nodiscard]] std::unique_ptr<IntlWindowHarness> NewWindow() const { return m_fixture.NewWindow(); }

  [[nodiscard]] QString SentCountry(std::size_t request = 0) const {
    const auto requests = m_fixture.Fake().Requests();
    if (request >= requests.size()) return QStringLiteral("<no request>");
    return FixtureElementText(requests[request].Field("XML"), QStringLiteral("Country"));
  }

  void canada() {
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(QStringLiteral("canada"), QStringLiteral("3"), QStringLiteral("0"));
    QVERIFY2(h->sinks.dialogs.Messages().empty(), qPrintable(h->sinks.dialogs.Texts().join(u'|')));
    QVERIFY(h->sinks.eventLog.Entries().empty());

    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t{1});
    const auto request = m_fixture.Fake().Requests().front();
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
    QCOMPARE(h->Notes(), ExpectedNotes(m_fixture.Fake().Fixture("intlratev2-canada.xml")));
    QCOMPARE(h->Status(), QStringLiteral("Note: All Days are approximate"));
  }

  // No service with a commercial price: the three-column layout. The second package's error is not read,
  // since the window asks for one package.
  void withoutCommercialPrices() {
    m_fixture.Fake().AnswerFixture("IntlRateV2", "intlratev2-package-error.xml");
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
    QCOMPARE(h->Notes(), ExpectedNotes(m_fixture.Fake().Fixture("intlratev2-package-error.xml")));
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
    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t{0});
  }

  // The country us goes to the domestic request, which the service refuses for want of ZIP codes.
  void usGoesDomestic() {
    m_fixture.Fake().AnswerFixture("RateV4", "error-invalid-zip.xml");
    auto h = NewWindow();
    QVERIFY(h);
    h->Calculate(QStringLiteral("us"), QStringLiteral("3"), QStringLiteral("0"));
    QCOMPARE(h->Box("txtCountry")->text(), QStringLiteral("Us"));
    QCOMPARE(h->sinks.eventLog.Lines().size(), 1);
    QVERIFY2(h->sinks.eventLog.Lines().front().endsWith(QStringLiteral("/Unable to calculate postage")),
             qPrintable(h->sinks.eventLog.Lines().front()));
    for (const auto& request : m_fixture.Fake().Requests()) QVERIFY(request.Field("API") != "IntlRateV2");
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
      m_fixture.Fake().SetFault(Fault::Status500);
    } else {
      m_fixture.Fake().AnswerFixture("IntlRateV2", answer.toStdString());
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
    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t{2});
    QCOMPARE(SentCountry(0), QStringLiteral("Great Britain And Northern Ireland"));
    QCOMPARE(SentCountry(1), QStringLiteral("Great Britain And Northern Ireland"));
    QVERIFY(h->sinks.dialogs.Messages().empty());
    QCOMPARE(h->Grid()->RowCount(), 5);
  }

  // The key going up while the first run still waits for its answer runs nothing.
  void keyUpDuringRequest() {
    m_fixture.Fake().SetAnswerDelay(std::chrono::milliseconds(800));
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
    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t{1});
    QCOMPARE(h->Grid()->RowCount(), 5);
    QVERIFY(h->sinks.dialogs.Messages().empty());
  }

  // The United Kingdom's caption is the longest the window makes; it is shown whole.
  void ukCaptionIsShownWhole() {
    auto h = NewWindow();
    QVERIFY(h);
    QVERIFY(h->ShowActive());
    h->Calculate(QStringLiteral("uk"), QStringLiteral("3"), QStringLiteral("0"));
    QCOMPARE(h->Grid()->Caption(), QStringLiteral("International Rates (5 returned) to Great Britain And Northern "
                                                  "Ireland - All costs in USD ($)"));
    const QString problem = CheckShownWhole(*h->Grid()->findChild<QLabel*>(QStringLiteral("caption")));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  // Enter in the pounds box whose run shows a real modal box runs once and shows one box. The box takes the
  // activation away from the window and leaves it without a focus widget when it closes, while the same key goes
  // on to the window.
  void enterRunsOnceWithARealBox_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("ending");  // how the one box's text ends
    QTest::addColumn<int>("requests");
    QTest::newRow("input message") << "" << "You must specify a destination country" << 0;
    QTest::newRow("service error") << "Canada" << "\r\nUnable to calculate postage" << 1;
  }

  void enterRunsOnceWithARealBox() {
    QFETCH(QString, country);
    QFETCH(QString, ending);
    QFETCH(int, requests);
    m_fixture.Fake().AnswerFixture("IntlRateV2", "error-toplevel-intl-mail-type.xml");
    auto h = NewWindow();
    QVERIFY(h);
    h->Box("txtCountry")->setText(country);
    h->Box("txtPounds")->setText(QStringLiteral("3"));
    QVERIFY(h->ShowActive());
    h->Box("txtPounds")->setFocus();
    RealMessageBoxes boxes;
    QTest::keyClick(h->window->windowHandle(), Qt::Key_Return);
    QCOMPARE(boxes.Texts().size(), 1);
    QVERIFY2(boxes.Texts().front().endsWith(ending), qPrintable(boxes.Texts().front()));
    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t(requests));
    QCOMPARE(h->sinks.eventLog.Entries().size(), std::size_t(requests));
    QVERIFY(h->window->isEnabled());
    QCOMPARE(h->window->focusWidget(), h->Box("txtPounds"));
  }

  // Enter in the country box shows a box; the user lets go of the key, presses Return to close the box and lets
  // go of Return over the country box: that key-up runs nothing. Enter pressed and let go in the country box
  // still runs the request, on the key going down and again on the key going up.
  void returnClosingABoxRunsNothing() {
    auto h = NewWindow();
    QVERIFY(h);
    QVERIFY(h->ShowActive());
    QWindow* window = h->window->windowHandle();
    h->Box("txtCountry")->setFocus();
    QTest::keyClicks(h->Box("txtCountry"), QStringLiteral("France"));
    h->Box("txtPounds")->setText(QStringLiteral("0"));
    {
      RealMessageBoxes boxes(&RealMessageBoxes::ReleaseThenPressReturn);
      QTest::keyPress(window, Qt::Key_Return);
      QCOMPARE(h->window->focusWidget(), h->Box("txtCountry"));
      QTest::keyRelease(window, Qt::Key_Return);  // over the country box, where the focus is back
      QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Weight must be specified")});
    }
    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t{0});

    h->Box("txtPounds")->setText(QStringLiteral("3"));
    QTest::keyPress(window, Qt::Key_Return);
    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t{1});
    QTest::keyRelease(window, Qt::Key_Return);
    QCOMPARE(m_fixture.Fake().RequestCount(), std::size_t{2});
    QVERIFY(h->sinks.dialogs.Messages().empty());
    QCOMPARE(h->Grid()->RowCount(), 5);
  }

 private:
  EndToEndFixture<IntlWindowHarness> m_fixture;
};

GANTRY_QTEST_MAIN(EndToEndTest)
#include "endtoend_qtest.moc"
