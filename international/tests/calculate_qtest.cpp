// cmdCalculatePostage_Click over a scripted rates control: the country and weight checks, the package
// description, the numbered rows, the notes, the sort, the grid's caption and layouts, and what failures leave.
#include <QPushButton>

#include "helpers/FakeRatesControl.h"
#include "helpers/IntlWindowHarness.h"
#include "support/ProgramInfo.h"
#include "support/VexoDummyRoutines.h"
#include "support/WebToolsSettings.h"
#include "support/testing/QtTestMain.h"

using namespace gantry;
using namespace gantry::testing;
using namespace gantry::molvane;

namespace {

// Marks that service names carry. This escaped named reference is stripped by RemoveEscapedMarks
// before the empty test. The two numeric ones are removed only after that test, so a name made
// only of kNumericReg still gives a row, with an empty Class.
const QString kReg = QStringLiteral("&lt;sup&gt;&amp;reg;&lt;/sup&gt;");
const QString kNumericReg = QStringLiteral("&lt;sup&gt;&#174;&lt;/sup&gt;");
const QString kNumericTrade = QStringLiteral("&lt;SUP&gt;&#8482;&lt;/SUP&gt;");

// Builds the window over a FakeRatesControl and saves login settings, so the package description
// has a user, a password and a host to send. ok records whether the save returned 0.
struct Harness : IntlWindowHarness {
  Harness() : IntlWindowHarness(std::make_unique<FakeRatesControl>()) {
    WebToolsValues values;
    values.host = QStringLiteral("webtools.example:8443");
    values.userId = QStringLiteral("USER1");
    values.password = QStringLiteral("pw1");
    ok = WebToolsSettings().Save(values) == 0;
  }
  // Answers with four named services (one blank description among them) and the country notes.
  void Answer() const {
    FakeRatesControl& c = Control();
    // Five entries. The blank one gives no row, so four rows result, numbered in order: GXG 1,
    // kNumericReg 2, Priority Mail 3, First-Class 4.
    c.services = {{QStringLiteral("Global Express Guaranteed") + kReg + QStringLiteral(" (GXG)**"), 4,
                   QStringLiteral("88.00"), QStringLiteral("77.44")},
                  {QStringLiteral("  "), 12, QStringLiteral("88.00"), QStringLiteral("77.44")},
                  {kNumericReg, 1, QStringLiteral("0.00"), QString()},
                  {QStringLiteral("Priority Mail") + kReg + QStringLiteral(" International"), 2,
                   QStringLiteral("44.70"), QStringLiteral("41.12")},
                  {QStringLiteral("First-Class Package International Service") + kNumericTrade + QStringLiteral("**"),
                   15, QStringLiteral("17.95"), QStringLiteral("0.00")}};
    // Keyed by service index. Index 2 has no commitment, so its Days is 0. Index 4's "Varies by
    // destination" also gives 0, since LeadingValue finds no number at its start.
    c.commitments = {{0, QStringLiteral("1 - 3 business days")},
                     {1, QStringLiteral("1 - 3 business days")},
                     {3, QStringLiteral("6 - 10 business days")},
                     {4, QStringLiteral("Varies by destination")}};
    // The blank Express Mail note and the empty Restrictions note get no heading. The lone line
    // feed in Prohibitions is kept as given, because only the headings and separators add CR LF.
    c.notes = {{kAreasServed, QStringLiteral("All")},
               {kCustomsForms, QStringLiteral("PS Form 2976")},
               {kExpressMailInfo, QStringLiteral("   ")},
               {kRestrictions, QString()},
               {kProhibitions, QStringLiteral("Coins;\nbanknotes")},
               {kObservations, QStringLiteral("None.")}};
  }
  bool ok = false;
};

// The executable name, which titles each message box and starts each error line.
QString Exe() { return ProgramInfo::ExecutableName(); }

// The notes that Answer produces: four headings in kNotes order, each followed by its text and a
// blank line.
const QString kExpectedNotes = QStringLiteral(
    "Areas Served:\r\nAll\r\n\r\nCustoms Forms:\r\nPS Form 2976\r\n\r\nProhibitions:\r\nCoins;\nbanknotes\r\n\r\n"
    "Observations:\r\nNone.\r\n\r\n");
// Four rows, not five, because the blank-named service is not counted.
const QString kCanadaCaption = QStringLiteral("International Rates (4 returned) to Canada - All costs in USD ($)");

// What every run leaves, whatever its end.
void VerifyTail(const Harness& h) {
  // The closing steps leave this note in the status label after every run, refused and failed runs
  // included.
  QCOMPARE(h.Status(), QStringLiteral("Note: All Days are approximate"));
  QVERIFY(h.window->isEnabled());
  QVERIFY(!h.window->CalculateBusy());
  // Redraw, which CheckCountry switches off, must be back on at the end.
  QVERIFY(h.Grid()->Redraw());
  QCOMPARE(ScreenPointer(), kPointerDefault);
}

}  // namespace

// QtTest runs each private slot in turn, and a slot ending in _data supplies the rows for the slot
// of the same name.
class CalculateTest : public QObject {
  Q_OBJECT

 private slots:
  // Sets the program name once, before any test, so that Exe() returns it.
  void initTestCase() { ProgramInfo::Init(QStringLiteral("FerrolinIntl")); }

  void country_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    // " uk " is trimmed and matched, then replaced by the full name, and ProperCase turns "and"
    // into "And".
    QTest::newRow("uk with blanks") << " uk " << "Great Britain And Northern Ireland";
    QTest::newRow("g.b.") << "g.b." << "Great Britain And Northern Ireland";
    QTest::newRow("England") << "England" << "Great Britain And Northern Ireland";
    QTest::newRow("NORTHERN IRELAND") << "NORTHERN IRELAND" << "Great Britain And Northern Ireland";
    QTest::newRow("fr") << "fr" << "Fr";
    QTest::newRow("st. kitts") << "st. kitts" << "St. Kitts";
    // ProperCase keeps the blanks, so the box is compared trimmed, while the put sends TrimBlanks'
    // result.
    QTest::newRow("CANADA with blanks") << "  CANADA " << "Canada";
    // "U.K" is not in the list, and ProperCase starts words only after whitespace, which gives
    // "U.k".
    QTest::newRow("U.K without point") << "U.K" << "U.k";
    // The full name is not in the list either. ProperCase leaves it as it is, so repeated runs
    // keep the same text.
    QTest::newRow("GB set by an earlier run") << "Great Britain And Northern Ireland"
                                              << "Great Britain And Northern Ireland";
  }

  void country() {
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    Harness h;
    h.Answer();
    h.Calculate(typed, QStringLiteral("3"), QStringLiteral("0"));
    QVERIFY2(h.sinks.dialogs.Messages().empty(), qPrintable(h.sinks.dialogs.Texts().join(u'|')));
    QCOMPARE(h.Control().Input(kRecipientCountryCode), sent);
    QCOMPARE(h.Box("txtCountry")->text().trimmed(), sent);
    // The caption's country is read back from the control, so it shows exactly what was sent.
    QCOMPARE(h.Grid()->Caption(),
             QStringLiteral("International Rates (4 returned) to ") + sent + QStringLiteral(" - All costs in USD ($)"));
  }

  void refusedInput_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("pounds");
    QTest::addColumn<QString>("ounces");
    QTest::addColumn<QString>("message");
    const QString noCountry = QStringLiteral("You must specify a destination country");
    const QString noWeight = QStringLiteral("Weight must be specified");
    QTest::newRow("empty country") << "" << "3" << "0" << noCountry;
    // A country made only of blanks is refused just like an empty one.
    QTest::newRow("blank country") << "   " << "3" << "0" << noCountry;
    QTest::newRow("weight 0 0") << "Canada" << "0" << "0" << noWeight;
    QTest::newRow("weight empty") << "Canada" << "" << "" << noWeight;
    // LeadingValue gives 0 for text that does not begin with a number, so both boxes count as 0.
    QTest::newRow("weight not numbers") << "Canada" << "abc" << "x" << noWeight;
    // -1 × 16 + 16 is 0. Only the total of pounds times 16 plus ounces is tested, not each box on
    // its own.
    QTest::newRow("weight -1 lb 16 oz") << "Canada" << "-1" << "16" << noWeight;
  }

  // A refused input sends nothing and keeps the previous grid and notes.
  void refusedInput() {
    QFETCH(QString, country);
    QFETCH(QString, pounds);
    QFETCH(QString, ounces);
    QFETCH(QString, message);
    Harness h;
    h.Answer();
    // A complete run comes first, so that there are results the refused run must leave alone.
    h.Calculate(QStringLiteral("Canada"), QStringLiteral("3"), QStringLiteral("0"));
    // The GetRates calls made so far; the refused run must add none.
    const int requests = h.Control().Count(QStringLiteral("call %1").arg(kGetRates));
    h.sinks.dialogs.Clear();
    h.Calculate(country, pounds, ounces);
    QCOMPARE(h.sinks.dialogs.Texts(), QStringList{message});
    QCOMPARE(h.sinks.dialogs.Messages().front().title, Exe());
    // InputMessage shows a box but writes nothing to the event log.
    QVERIFY(h.sinks.eventLog.Entries().empty());
    QCOMPARE(h.Control().Count(QStringLiteral("call %1").arg(kGetRates)), requests);
    QCOMPARE(h.Grid()->Caption(), kCanadaCaption);
    QCOMPARE(h.Grid()->RowCount(), 4);
    QCOMPARE(h.Notes(), kExpectedNotes);
    VerifyTail(h);
  }

  void packageDescription_data() {
    QTest::addColumn<QString>("pounds");
    QTest::addColumn<QString>("ounces");
    QTest::addColumn<QString>("weightText");
    QTest::newRow("3 lbs") << "3" << "0" << "3 lbs 0 oz";
    // -1 × 16 + 0 is -16, not 0, so the weight check passes and the pounds go out as typed.
    QTest::newRow("pounds -1 passes") << "-1" << "0" << "-1 lbs 0 oz";
    // The blanks around the pounds do not reach the weight text.
    QTest::newRow("2.5 with blanks") << " 2.5 " << "0" << "2.5 lbs 0 oz";
    // Empty pounds leave nothing before "lbs"; 0 × 16 + 7 is 7, which passes the check.
    QTest::newRow("ounces only") << "" << "7" << " lbs 7 oz";
  }

  void packageDescription() {
    QFETCH(QString, pounds);
    QFETCH(QString, ounces);
    QFETCH(QString, weightText);
    Harness h;
    QVERIFY(h.ok);
    h.Answer();
    // Cleared after construction and Answer, so the log starts with this run's calls.
    h.Control().log.clear();
    h.Calculate(QStringLiteral(" canada "), pounds, ounces);
    // The expected order is: the reset, the login from the saved settings, the six package values,
    // the commercial rates setting, then the request. The requested service, size and type all go
    // out as 0.
    const QStringList expected = {QStringLiteral("call %1").arg(kReset),
                                  QStringLiteral("put %1=USER1").arg(kUSPSUserId),
                                  QStringLiteral("put %1=pw1").arg(kUSPSPassword),
                                  QStringLiteral("put %1=https://webtools.example:8443/ShippingAPI.dll?")
                                      .arg(kUSPSServer),
                                  QStringLiteral("put %1=1").arg(kPackageCount),
                                  QStringLiteral("put %1=Canada").arg(kRecipientCountryCode),
                                  QStringLiteral("put %1=%2").arg(kPackageWeight).arg(weightText),
                                  QStringLiteral("put %1=0").arg(kRequestedService),
                                  QStringLiteral("put %1=0").arg(kPackageSize),
                                  QStringLiteral("put %1=0").arg(kPackageType),
                                  QStringLiteral("config ShipmentSpecialServices=0x004000000000"),
                                  QStringLiteral("call %1").arg(kGetRates)};
    // Only the first twelve entries are compared; the reads after the request are left out.
    QCOMPARE(h.Control().log.mid(0, expected.size()), expected);
  }

  // One row per named service, numbered in the control's order, sorted by the right-aligned commercial price.
  void rows() {
    Harness h;
    h.Answer();
    h.Calculate(QStringLiteral("Canada"), QStringLiteral("3"), QStringLiteral("0"));
    QVERIFY2(h.sinks.dialogs.Messages().empty(), qPrintable(h.sinks.dialogs.Texts().join(u'|')));
    QVERIFY(h.sinks.eventLog.Entries().empty());
    // Sorted by Commercial, the padded texts "  0.00", " 17.95", " 41.12" and " 77.44" belong to
    // services 2, 4, 3 and 1.
    QCOMPARE(h.Column("VexoID"), (QStringList{"2", "4", "3", "1"}));
    // Service 2's name was only numeric marks, so its Class is empty; the other names have lost
    // their marks.
    QCOMPARE(h.Column("Class"), (QStringList{"", "First-Class Package International Service**",
                                             "Priority Mail International", "Global Express Guaranteed (GXG)**"}));
    // Service 2 lists 0.00 and gets "n/a". Its empty commercial price then gives "  0.00".
    QCOMPARE(h.Column("Retail"), (QStringList{"n/a", " 17.95", " 44.70", " 88.00"}));
    // First-Class's commercial price of 0.00 is replaced by its list price, 17.95.
    QCOMPARE(h.Column("Commercial"), (QStringList{"  0.00", " 17.95", " 41.12", " 77.44"}));
    // The leading number of each row's commitment text: none for service 2, "Varies by
    // destination" for service 4, "6 - 10" for service 3 and "1 - 3" for service 1.
    QCOMPARE(h.Column("Days"), (QStringList{"0", "0", "6", "1"}));
    QCOMPARE(h.Column("ServiceType"), (QStringList{"", "", "", ""}));
    QCOMPARE(h.window->RatesRecordset()->Fields().back().name, QStringLiteral("VexoID"));

    QCOMPARE(h.Grid()->Caption(), kCanadaCaption);
    // The grid shows the prices without the padding that the recordset keeps for its text sort.
    QCOMPARE(h.GridColumn("Retail"), (QStringList{"n/a", "17.95", "44.70", "88.00"}));
    QCOMPARE(h.GridColumn("Commercial"), (QStringList{"0.00", "17.95", "41.12", "77.44"}));
    QCOMPARE(h.Grid()->CellAlignment(0, QStringLiteral("Days")) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // With DiagnosticMode off, as in these tests, LayOutColumns hides both ServiceType and VexoID.
    QVERIFY(h.Grid()->IsColumnHidden(QStringLiteral("ServiceType")));
    QVERIFY(h.Grid()->IsColumnHidden(QStringLiteral("VexoID")));
    QCOMPARE(h.Notes(), kExpectedNotes);
    VerifyTail(h);
  }

  void columnLayouts_data() {
    QTest::addColumn<QString>("commercial");  // the one service's commercial price
    QTest::addColumn<bool>("commercialShown");
    QTest::addColumn<double>("classShare");
    QTest::addColumn<double>("retailShare");
    QTest::addColumn<double>("commercialShare");
    QTest::newRow("commercial price") << "9.10" << true << 0.6 << 0.1 << 0.2;
    QTest::newRow("no commercial price") << "" << false << 0.7 << 0.2 << 0.0;
    QTest::newRow("commercial 0.00") << "0.00" << false << 0.7 << 0.2 << 0.0;
  }

  void columnLayouts() {
    QFETCH(QString, commercial);
    QFETCH(bool, commercialShown);
    QFETCH(double, classShare);
    QFETCH(double, retailShare);
    QFETCH(double, commercialShare);
    Harness h;
    // A run with the other layout first: each run lays the columns out afresh.
    const QString other = commercialShown ? QString() : QStringLiteral("2.00");
    // The first run takes the other case: no commercial price when this row expects the column
    // shown, and 2.00 when it expects it hidden.
    h.Control().services = {{QStringLiteral("Cheap"), 1, QStringLiteral("3.00"), other}};
    h.Calculate(QStringLiteral("Canada"), QStringLiteral("3"), QStringLiteral("0"));
    // This confirms that the first run's layout is the opposite of the one checked next.
    QCOMPARE(h.Grid()->IsColumnHidden(QStringLiteral("Commercial")), commercialShown);
    // Cheap has no commercial price, so Dear's price alone decides the layout; an empty price and
    // 0.00 both count as none.
    h.Control().services = {{QStringLiteral("Cheap"), 1, QStringLiteral("3.00"), QString()},
                            {QStringLiteral("Dear"), 2, QStringLiteral("10.00"), commercial}};
    h.Calculate(QStringLiteral("Canada"), QStringLiteral("3"), QStringLiteral("0"));
    const DataGrid& grid = *h.Grid();
    const double w = grid.VisibleWidth();
    // A share is met when the column lies within 15 of that fraction of the visible width. Both
    // layouts' shares add up to 1.
    const auto near = [&](const char* field, double share) {
      return std::abs(grid.ColumnWidth(QString::fromLatin1(field)) - w * share) <= 15.0;  // one pixel
    };
    QCOMPARE(!grid.IsColumnHidden(QStringLiteral("Commercial")), commercialShown);
    QVERIFY(near("Class", classShare));
    QVERIFY(near("Retail", retailShare));
    // The width of a hidden column is not checked.
    if (commercialShown) QVERIFY(near("Commercial", commercialShare));
    QVERIFY(near("Days", 0.1));
  }

  // A failure in or after the rows leaves the grid, its caption and the notes of the last complete run.
  void failureKeepsLastResults_data() {
    QTest::addColumn<int>("key");  // FakeRatesControl failure key
    QTest::addColumn<int>("failAfter");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("notesRebuilt");  // the failure comes after the notes step
    // The negated id selects the failure of the country put, not of a read.
    QTest::newRow("country put") << -kRecipientCountryCode << 0 << "Unable to set values for for control" << false;
    // failAfter 0: the first Config call, which is the commercial rates setting, fails.
    QTest::newRow("commercial rates setting") << kConfig << 0
                                              << "Unable to specify that commercial rates are required" << false;
    QTest::newRow("GetRates") << kGetRates << 0 << "Unable to calculate postage" << false;
    // failAfter counts the calls that succeed first. Names 0, 1 and 2 are read, then the read for
    // index 3 fails.
    QTest::newRow("service name 3") << kServiceTypeDescription << 3 << "Unable to obtain rates service class name 3"
                                    << false;
    QTest::newRow("list price 0") << kServiceListNetCharge << 0
                                  << "Unable to add Retail 0(Global Express Guaranteed (GXG)**)" << false;
    // The Config calls are the rates setting, then CommercialRate for indexes 0, 2 and 3; index 1
    // has no name and so no row. The fourth call, for index 3 (Priority Mail), fails.
    QTest::newRow("commercial price of 3") << kConfig << 3
                                           << "Unable to add Commercial 3(Priority Mail International)" << false;
    // Commitments are read only for indexes 0 and 2, and the second read, for index 2, fails.
    QTest::newRow("commitments of 2") << kServiceCommitments << 1 << "Unable to add Days" << false;
    // The notes have no test of their own: the next step's test reports their failure.
    QTest::newRow("a note") << kObservations << 0 << "Unable to sort rates recordset" << true;
  }

  void failureKeepsLastResults() {
    QFETCH(int, key);
    QFETCH(int, failAfter);
    QFETCH(QString, message);
    QFETCH(bool, notesRebuilt);
    Harness h;
    h.Answer();
    h.Calculate(QStringLiteral("Canada"), QStringLiteral("3"), QStringLiteral("0"));
    // Changed after the first run, so rebuilt notes can be told apart from kept ones.
    h.Control().notes[kAreasServed] = QStringLiteral("Changed");
    // The code, the text and the count of calls that succeed before the planned failure.
    h.Control().failures[key] = {20528, QStringLiteral("Planned failure."), failAfter};
    h.Calculate(QStringLiteral("Mexico"), QStringLiteral("3"), QStringLiteral("0"));
    // The dialog joins the program, code and text with slashes, then adds the step's message after
    // a CR LF. The event log line uses a slash there instead.
    QCOMPARE(h.sinks.dialogs.Texts(),
             QStringList{Exe() + QStringLiteral("/20528/Planned failure.\r\n") + message});
    QCOMPARE(h.sinks.eventLog.Lines(), QStringList{Exe() + QStringLiteral("/20528/Planned failure./") + message});
    // Still Canada's caption. Binding and caption come only in SortAndBind, and none of these runs
    // gets that far.
    QCOMPARE(h.Grid()->Caption(), kCanadaCaption);
    QCOMPARE(h.Grid()->RowCount(), 4);
    // The grid still shows the first run's cheapest row.
    QCOMPARE(h.GridColumn("Commercial").first(), QStringLiteral("0.00"));
    if (notesRebuilt) {
      // Only the notes step rebuilt the box. Areas Served reads "Changed", and Observations, whose
      // read failed, has no heading.
      QCOMPARE(h.Notes(), QStringLiteral("Areas Served:\r\nChanged\r\n\r\nCustoms Forms:\r\nPS Form 2976\r\n\r\n"
                                         "Prohibitions:\r\nCoins;\nbanknotes\r\n\r\n"));
    } else {
      QCOMPARE(h.Notes(), kExpectedNotes);
    }
    VerifyTail(h);
  }

  void noServices() {
    Harness h;
    h.Answer();
    h.Calculate(QStringLiteral("Canada"), QStringLiteral("3"), QStringLiteral("0"));
    Recordset* before = h.window->RatesRecordset();
    h.Control().services.clear();
    // With no services, the count test refuses the run before a new recordset is made.
    h.Calculate(QStringLiteral("Atlantis"), QStringLiteral("3"), QStringLiteral("0"));
    QCOMPARE(h.sinks.dialogs.Texts(), QStringList{QStringLiteral("No information obtained for the country specified")});
    // The empty answer is shown as an input message, not an error, so nothing is logged.
    QVERIFY(h.sinks.eventLog.Entries().empty());
    QCOMPARE(h.window->RatesRecordset(), before);  // not replaced
    QCOMPARE(h.Grid()->Caption(), kCanadaCaption);
    QCOMPARE(h.Notes(), kExpectedNotes);
    VerifyTail(h);
  }

  // Without any note the box is empty; services without a name give no row and no number.
  void nothingNamed() {
    Harness h;
    // Only Named and Cheaper survive. A blank name, and a name made only of escaped marks, give no
    // row and use no number.
    h.Control().services = {{QStringLiteral(" "), 1, QStringLiteral("1.00"), QString()},
                            {QStringLiteral("&lt;sup&gt;&amp;trade;&lt;/sup&gt;"), 2, QStringLiteral("2.00"),
                             QString()},
                            {QStringLiteral("Named"), 3, QStringLiteral("1234.50"), QString()},
                            {QStringLiteral("Cheaper"), 4, QStringLiteral("999.99"), QString()}};
    h.Calculate(QStringLiteral("Canada"), QStringLiteral("3"), QStringLiteral("0"));
    // Answer is not called, so the fake has no notes and FillNotes leaves the box empty.
    QCOMPARE(h.Notes(), QString());
    // The text sort puts a seven-character price before a six-character one.
    QCOMPARE(h.Column("Class"), (QStringList{"Named", "Cheaper"}));
    QCOMPARE(h.Column("VexoID"), (QStringList{"1", "2"}));
    QCOMPARE(h.Grid()->Caption(), QStringLiteral("International Rates (2 returned) to Canada - All costs in USD ($)"));
  }

  // A refused settings file sends nothing: the description step fails before the request.
  void refusedSettingsFile() {
    Harness h;
    h.Answer();
    // The harness home now holds a settings file with only a user id, written with mode 0644, and
    // the run is expected to refuse it.
    QVERIFY(h.home.WriteFile(QStringLiteral("WebTools.conf"), "[General]\nWebToolsUserId=U\n", 0644));
    h.Calculate(QStringLiteral("Canada"), QStringLiteral("3"), QStringLiteral("0"));
    QCOMPARE(h.sinks.dialogs.Texts().size(), 1);
    // The dialog starts with the error's own text; only the step message at its end is fixed.
    QVERIFY(h.sinks.dialogs.Texts().front().endsWith(QStringLiteral("\r\nUnable to set values for for control")));
    QCOMPARE(h.Control().Count(QStringLiteral("call %1").arg(kGetRates)), 0);
    // Not even the user id from the refused file is put.
    QVERIFY(!h.Control().log.join(u'|').contains(QStringLiteral("put %1=").arg(kUSPSUserId)));
  }

  // A call while a run waits for its answer changes nothing; the run ends normally.
  void nestedCallDoesNothing() {
    Harness h;
    h.Answer();
    int nested = 0;
    // Counts calls of the hook, and only the first call does the checks. A request made by the
    // nested click would show up as a second call.
    h.Control().duringGetRates = [&] {
      if (nested++ > 0) return;
      QVERIFY(!h.window->isEnabled());
      QCOMPARE(ScreenPointer(), kPointerHourglass);
      QCOMPARE(h.Status(), QStringLiteral("Obtaining International rates"));
      // An empty country would raise a message box if the nested click ran its checks; BeginRun
      // stops the click before that.
      h.Box("txtCountry")->setText(QString());
      h.window->cmdCalculatePostage_Click();
      QVERIFY(h.sinks.dialogs.Messages().empty());
      QVERIFY(!h.window->isEnabled());
      QCOMPARE(h.Status(), QStringLiteral("Obtaining International rates"));
      // Restored before the outer run carries on.
      h.Box("txtCountry")->setText(QStringLiteral("Canada"));
    };
    h.Calculate(QStringLiteral("Canada"), QStringLiteral("3"), QStringLiteral("0"));
    // Exactly one call, so the nested click made no request of its own.
    QCOMPARE(nested, 1);
    QCOMPARE(h.Grid()->RowCount(), 4);
    VerifyTail(h);
  }
};

// Supplies main, which runs CalculateTest.
GANTRY_QTEST_MAIN(CalculateTest)
#include "calculate_qtest.moc"
