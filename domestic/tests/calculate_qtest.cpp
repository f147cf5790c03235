// cmdCalculatePostage_Click over a scripted control: the input checks, the package description, the rows, the
// shipping-times passes, the sort, the hold/holiday removal, the grid and the remembered From ZIP code.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>

#include <sys/stat.h>

#include "helpers/FakeRatesControl.h"
#include "helpers/WindowHarness.h"
#include "support/ProgramInfo.h"
#include "support/VexoDummyRoutines.h"
#include "support/testing/QtTestMain.h"

using namespace gantry;
using namespace gantry::testing;
using namespace gantry::molvane;

namespace {

// A window over a FakeRatesControl, so each run's puts, calls and configs land in the fake's log
// instead of going to a service.
struct Harness : WindowHarness {
  Harness() : WindowHarness(std::make_unique<FakeRatesControl>()) {}
  // Turns the shipping-times passes on or off through the window's checkbox. Tests that only check
  // rates turn it off, so that no GetShippingTime call appears in the log.
  void Transit(bool on) const { Find<QCheckBox>("chkCalculateTransit")->setChecked(on); }
  void Run() const {
    // The standard input: From 10022, To 20008, 2 lb 0 oz, which packageDescription shows reaching
    // the control as "2 lbs 0 oz".
    Calculate(QStringLiteral("10022"), QStringLiteral("20008"), QStringLiteral("2"), QStringLiteral("0"));
  }
};

// Dialog titles and event-log line prefixes are compared against the executable name.
QString Exe() { return ProgramInfo::ExecutableName(); }

// The per-user settings file's inode and modification time: a write replaces the file, so both change.
std::pair<ino_t, long long> FileIdentity(const QString& path) {
  // Returns {0, 0} when stat fails, so a missing file never matches an existing file's identity.
  // The modification time is folded into nanoseconds, so two writes within one second still
  // differ.
  struct stat info {};
  if (::stat(path.toLocal8Bit().constData(), &info) != 0) return {0, 0};
  return {info.st_ino, static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

// Service names arrive with escaped sup tags and a registered mark. The Class expectations below
// show the grid without them.
const QString kPriority = QStringLiteral("Priority Mail&lt;sup&gt;&#174;&lt;/sup&gt;");
const QString kExpress = QStringLiteral("Express Mail&lt;sup&gt;&#174;&lt;/sup&gt;");

// Six services of types 72, 70, 71, 0 and 73, with 72 twice. Used where a run needs several
// shipping-times passes and also a row that gets no pass.
std::vector<FakeService> MixedServices() {
  return {{kPriority, 72, QStringLiteral("10.20"), QString()},
          {kPriority + QStringLiteral(" Flat Rate Envelope"), 72, QStringLiteral("5.15"), QString()},
          {kExpress, 70, QStringLiteral("31.60"), QString()},
          {QStringLiteral("First-Class Mail&lt;sup&gt;&#174;&lt;/sup&gt; Package"), 71, QStringLiteral("2.50"),
           QString()},
          {QStringLiteral("Library Mail"), 0, QStringLiteral("2.41"), QString()},
          {QStringLiteral("Parcel Post&lt;sup&gt;&#174;&lt;/sup&gt;"), 73, QStringLiteral("9.49"), QString()}};
}

}  // namespace

class CalculateTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before any test, so the program-info names read below are already set.
  void initTestCase() { ProgramInfo::Init(QStringLiteral("Ferrolin")); }

  void inputChecks_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("pounds");
    QTest::addColumn<QString>("ounces");
    QTest::addColumn<QString>("message");
    // The rows show the order of the checks: the From length, then From numeric, then the weight,
    // then the To ZIP.
    const QString fromLength = QStringLiteral("From ZIP code must be 5 digits long");
    const QString weight = QStringLiteral("The weight specified was 0 - Weight must be specified");
    QTest::newRow("From 1234") << "1234" << "20008" << "1" << "0" << fromLength;
    QTest::newRow("From 123456") << "123456" << "20008" << "1" << "0" << fromLength;
    QTest::newRow("From empty") << "" << "20008" << "1" << "0" << fromLength;
    QTest::newRow("From 1002a") << "1002a" << "20008" << "1" << "0" << "From ZIP must be numeric";
    // An embedded blank passes the five-character length check but fails the numeric one.
    QTest::newRow("From 1 234") << "1 234" << "20008" << "1" << "0" << "From ZIP must be numeric";
    // To is empty and the weight is 0, yet the weight message is the one shown, so the weight is
    // checked before the To ZIP.
    QTest::newRow("weight before To") << "10022" << "" << "0" << "0" << weight;
    QTest::newRow("weights empty") << "10022" << "20008" << "" << "" << weight;
    // Non-numeric pounds and ounces count as a zero weight, not as a separate message.
    QTest::newRow("weights abc x") << "10022" << "20008" << "abc" << "x" << weight;
    // -1 lb plus 16 oz totals 0, so this pair fails the weight check although neither part is
    // zero.
    QTest::newRow("pounds -1 ounces 16") << "10022" << "20008" << "-1" << "16" << weight;
    QTest::newRow("To empty") << "10022" << "" << "1" << "0" << "To ZIP code must be 5 digits long";
    QTest::newRow("To 2000x") << "10022" << "2000x" << "1" << "0" << "To ZIP must be numeric";
  }

  void inputChecks() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, pounds);
    QFETCH(QString, ounces);
    QFETCH(QString, message);
    Harness h;
    h.Calculate(from, to, pounds, ounces);
    // Exactly one dialog with the check's text, titled with the executable name, and nothing
    // written to the event log.
    QCOMPARE(h.sinks.dialogs.Texts(), QStringList{message});
    QCOMPARE(h.sinks.dialogs.Messages().front().title, Exe());
    QVERIFY(h.sinks.eventLog.Entries().empty());
    // The fake's log holds only the one entry from the window's load, so a rejected input must add
    // nothing to it.
    QCOMPARE(h.Control().log.size(), 1);  // only the load's Config: nothing was sent
    // A rejected run must leave the window usable: enabled, not busy, the status text back to its
    // note, and the default pointer.
    QVERIFY(h.window->isEnabled());
    QVERIFY(!h.window->CalculateBusy());
    QCOMPARE(h.Find<QLabel>("lblStatus")->text(), QStringLiteral("Note: All Days are approximate"));
    QCOMPARE(ScreenPointer(), kPointerDefault);
  }

  // Inputs the checks let through, and the text each one is sent to the control as.
  void acceptedInput_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("pounds");
    QTest::addColumn<QString>("ounces");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("weightText");
    // Blanks around From are trimmed before sending: " 10022 " goes as 10022.
    QTest::newRow("blanks around From") << " 10022 " << "2" << "0" << "10022" << "2 lbs 0 oz";
    // These five-character values pass the numeric check and reach the control exactly as typed.
    QTest::newRow("From 1.234") << "1.234" << "2" << "0" << "1.234" << "2 lbs 0 oz";
    QTest::newRow("From -1234") << "-1234" << "2" << "0" << "-1234" << "2 lbs 0 oz";
    QTest::newRow("From 1,234") << "1,234" << "2" << "0" << "1,234" << "2 lbs 0 oz";
    // A negative pound count alone is not rejected, and the weight text keeps it as typed.
    QTest::newRow("pounds -1") << "10022" << "-1" << "0" << "10022" << "-1 lbs 0 oz";
    // Pounds are trimmed but not rounded: " 2.5 " is sent as "2.5 lbs 0 oz".
    QTest::newRow("pounds 2.5 with blanks") << "10022" << " 2.5 " << "0" << "10022" << "2.5 lbs 0 oz";
  }

  void acceptedInput() {
    QFETCH(QString, from);
    QFETCH(QString, pounds);
    QFETCH(QString, ounces);
    QFETCH(QString, sender);
    QFETCH(QString, weightText);
    Harness h;
    h.Transit(false);
    // One service is enough for a run that ends with no dialog, so the log checks below see a
    // completed request.
    h.Control().services = {{QStringLiteral("Media Mail"), 75, QStringLiteral("4.00"), QString()}};
    h.Calculate(from, QStringLiteral("20008"), pounds, ounces);
    QVERIFY(h.sinks.dialogs.Messages().empty());
    const QStringList& log = h.Control().log;
    // Only membership in the log is checked, so these rows test the sent values, not their order.
    QVERIFY(log.contains(QStringLiteral("put %1=%2").arg(kSenderZipCode).arg(sender)));
    QVERIFY(log.contains(QStringLiteral("put %1=%2").arg(kPackageWeight).arg(weightText)));
  }

  void packageDescription() {
    Harness h;
    h.Transit(false);
    h.Control().services = {{QStringLiteral("Media Mail"), 75, QStringLiteral("4.00"), QString()}};
    h.Run();
    // The full sequence for the all-services request. It starts with reset and the credentials,
    // and the server put carries the default server followed by a trailing question mark.
    // Requested service 77 comes before the package type and GetRates.
    const QStringList expected = {
        QStringLiteral("call %1").arg(kReset),
        QStringLiteral("put %1=").arg(kUSPSUserId),
        QStringLiteral("put %1=").arg(kUSPSPassword),
        QStringLiteral("put %1=https://secure.shippingapis.com/ShippingAPI.dll?").arg(kUSPSServer),
        QStringLiteral("put %1=20008").arg(kRecipientZipCode),
        QStringLiteral("put %1=10022").arg(kSenderZipCode),
        QStringLiteral("put %1=2 lbs 0 oz").arg(kPackageWeight),
        QStringLiteral("put %1=0").arg(kPackageSize),
        QStringLiteral("put %1=True").arg(kMachinable),
        QStringLiteral("config ShipmentSpecialServices=0x004000000000"),
        QStringLiteral("put %1=77").arg(kRequestedService),
        QStringLiteral("put %1=0").arg(kPackageType),
        QStringLiteral("call %1").arg(kGetRates)};
    // mid(1, ...) skips the load's Config entry, so the request must begin with the very first
    // entry after it.
    QCOMPARE(h.Control().log.mid(1, expected.size()), expected);
    QCOMPARE(h.Grid()->Caption(), QStringLiteral("To ZIP 20008 - Postal Zone: 8 - All costs in USD ($)"));
  }

  void rows() {
    Harness h;
    h.Transit(false);
    // Names mix escaped and twice-escaped tags, upper and lower case, and different entities. Only
    // some forms are stripped: the Library name spelled with &LT; stays exactly as sent.
    h.Control().services = {
        {QStringLiteral("Express Mail&amp;lt;sup&amp;gt;&amp;amp;reg;&amp;lt;/sup&amp;gt;"), 70,
         QStringLiteral("8.30"), QStringLiteral("7.45")},
        {QStringLiteral("Media Mail&lt;SUP&gt;&#8482;&lt;/SUP&gt;"), 75, QString(), QString()},
        {QStringLiteral("Library Mail&LT;sup&gt;&amp;reg;&lt;/sup&gt;"), 76, QStringLiteral("0.00"),
         QStringLiteral("0.00")},
        {QStringLiteral("Priority Mail&lt;sup&gt;&amp;trade;&lt;/sup&gt;"), 72, QStringLiteral("1234.50"),
         QString()}};
    h.Run();
    QVERIFY(h.sinks.dialogs.Messages().empty());
    // Sorted by the text of Commercial: six blanks first, "1234.50" (no blank) last.
    QCOMPARE(h.Column("Class"), (QStringList{QStringLiteral("Media Mail"),
                                             QStringLiteral("Library Mail&LT;sup&gt;&amp;reg;&lt;/sup&gt;"),
                                             QStringLiteral("Express Mail"), QStringLiteral("Priority Mail")}));
    // An empty Retail shows n/a. Prices are right-aligned to six characters, so 8.30 becomes "
    // 8.30", while 1234.50, already seven characters, is not cut.
    QCOMPARE(h.Column("Retail"), (QStringList{"n/a", "n/a", "  8.30", "1234.50"}));
    QCOMPARE(h.Column("Commercial"), (QStringList{"      ", "  0.00", "  7.45", "1234.50"}));
    // With transit off, every row's Days is n/a.
    QCOMPARE(h.Column("Days"), (QStringList{"n/a", "n/a", "n/a", "n/a"}));
    // ServiceType keeps each row's type; gridColumns shows the column hidden in the grid.
    QCOMPARE(h.Column("ServiceType"), (QStringList{"75", "76", "70", "72"}));
  }

  // Each row makes one step fail and checks that step's message. A key of 0 sets no control
  // failure; that row fails by choosing service index -1 instead.
  void reportedFailures_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("failAfter");
    QTest::addColumn<int>("serviceIndex");
    QTest::addColumn<QString>("message");
    QTest::newRow("put") << -kSenderZipCode << 0 << 8 << "Unable to set values for for control";
    QTest::newRow("commercial rates") << kConfig << 0 << 8
                                      << "Unable to specify that commercial rates are required";
    // With no service selected, the window itself reports 20529 "Invalid Service Type." without
    // any control failure.
    QTest::newRow("service type -1") << 0 << 0 << -1 << "Unable to set service type -1";
    QTest::newRow("container") << -kPackageType << 0 << 8 << "Unable to set container type 0";
    QTest::newRow("GetRates") << kGetRates << 0 << 8 << "Unable to calculate postage";
    QTest::newRow("description") << kServiceTypeDescription << 0 << 8
                                 << "Unable to obtain rates service class name 0";
  }

  void reportedFailures() {
    QFETCH(int, key);
    QFETCH(int, failAfter);
    QFETCH(int, serviceIndex);
    QFETCH(QString, message);
    Harness h;
    h.Control().services = MixedServices();
    if (key != 0) h.Control().failures[key] = {20528, QStringLiteral("Some failure."), failAfter};
    h.Find<QComboBox>("cmboServiceType")->setCurrentIndex(serviceIndex);
    h.Run();
    const QString number = key != 0 ? QStringLiteral("20528") : QStringLiteral("20529");
    const QString description = key != 0 ? QStringLiteral("Some failure.") : QStringLiteral("Invalid Service Type.");
    // The dialog joins the executable name, the number and the description with slashes, then adds
    // CRLF and the step's message. The event-log line uses a slash where the dialog has CRLF.
    QCOMPARE(h.sinks.dialogs.Texts(),
             QStringList{Exe() + u'/' + number + u'/' + description + QStringLiteral("\r\n") + message});
    QCOMPARE(h.sinks.eventLog.Lines(), QStringList{Exe() + u'/' + number + u'/' + description + u'/' + message});
    // A failed run leaves no rows and an enabled window, and it saves no From ZIP.
    QCOMPARE(h.Grid()->RowCount(), 0);
    QVERIFY(h.window->isEnabled());
    QCOMPARE(GetUserSetting(QStringLiteral("FromZIP")), QString());
  }

  // A host setting that is not a bare host name never reaches the control, and the run ends reported.
  void refusedHostSetting() {
    // The settings file names a host that carries a path and a query. The run must fail at the put
    // stage.
    Harness h;
    QVERIFY(h.home.WriteFile(QStringLiteral("WebTools.conf"),
                             QByteArray("[General]\nWebToolsHost=example.com/evil?x=\nWebToolsUserId=U\n"), 0600));
    h.Control().services = MixedServices();
    h.Run();
    QCOMPARE(h.sinks.dialogs.Texts().size(), 1);
    QVERIFY(h.sinks.dialogs.Texts().front().endsWith(QStringLiteral("\r\nUnable to set values for for control")));
    // The check looks for any put of the server at all, not just one with this value.
    QVERIFY(!h.Control().log.join(u'|').contains(QStringLiteral("put %1=").arg(kUSPSServer)));
    QCOMPARE(h.Control().Count(QStringLiteral("call %1").arg(kGetRates)), 0);
  }

  void noServices() {
    Harness h;
    // The blanks around both ZIPs pass the checks and appear untrimmed in the no-information
    // message.
    h.Calculate(QStringLiteral(" 10022"), QStringLiteral("20008 "), QStringLiteral("1"), QStringLiteral("0"));
    QCOMPARE(h.sinks.dialogs.Texts(),
             QStringList{QStringLiteral("No information obtained for the ZIP codes specified -  10022/20008 ")});
    // An answer with no services keeps no recordset and writes nothing to the event log.
    QVERIFY(h.window->RatesRecordset() == nullptr);
    QVERIFY(h.sinks.eventLog.Entries().empty());
  }

  // A shipping-times pass runs for each distinct type other than 0 and 71, in first-seen order.
  // For example, 72 72 70 71 0 73 gives passes for 72, 70 and 73.
  void classPasses_data() {
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QStringList>("passes");
    QTest::newRow("72 72 70 71 0 73") << QList<int>{72, 72, 70, 71, 0, 73} << QStringList{"72", "70", "73"};
    QTest::newRow("only 0 and 71") << QList<int>{0, 71, 71} << QStringList{};
    QTest::newRow("73 first") << QList<int>{73, 72} << QStringList{"73", "72"};
  }

  void classPasses() {
    QFETCH(QList<int>, types);
    QFETCH(QStringList, passes);
    Harness h;
    for (int t : types) {
      h.Control().services.push_back({QStringLiteral("Service %1").arg(t), t, QStringLiteral("1.00"), QString()});
    }
    h.Run();
    QVERIFY(h.sinks.dialogs.Messages().empty());
    QStringList requested;
    for (const QString& entry : h.Control().log) {
      if (entry.startsWith(QStringLiteral("put %1=").arg(kRequestedService))) requested << entry.section(u'=', 1);
    }
    // Each run puts 77 first for the all-services request, then puts one requested service per
    // pass.
    QCOMPARE(requested, QStringList{"77"} + passes);
    // One GetRates for the first request plus one per pass, and one GetShippingTime per pass.
    QCOMPARE(h.Control().Count(QStringLiteral("call %1").arg(kGetRates)), 1 + passes.size());
    QCOMPARE(h.Control().Count(QStringLiteral("call %1").arg(kGetShippingTime)), passes.size());
  }

  void daysPerClass() {
    Harness h;
    h.Control().services = MixedServices();
    // Days are given for types 72, 70 and 73; types 71 and 0 have none.
    h.Control().days = {{72, QStringLiteral("2")}, {70, QStringLiteral("1 day")}, {73, QString()}};
    h.Run();
    QVERIFY(h.sinks.dialogs.Messages().empty());
    QMap<QString, QString> days;
    const QStringList classes = h.Column("Class");
    const QStringList values = h.Column("Days");
    for (int i = 0; i < classes.size(); ++i) days[classes[i]] = values[i];
    QCOMPARE(days.value(QStringLiteral("Priority Mail")), QStringLiteral("2"));
    QCOMPARE(days.value(QStringLiteral("Priority Mail Flat Rate Envelope")), QStringLiteral("2"));
    QCOMPARE(days.value(QStringLiteral("First-Class Mail Package")), QStringLiteral("2"));  // the Priority days
    // Only the count is kept from "1 day".
    QCOMPARE(days.value(QStringLiteral("Express Mail")), QStringLiteral("1"));
    QCOMPARE(days.value(QStringLiteral("Parcel Post")), QStringLiteral("0"));  // an empty Days text
    // Type 0 gets no pass, so its row keeps n/a.
    QCOMPARE(days.value(QStringLiteral("Library Mail")), QStringLiteral("n/a"));
    // Writing the days must not leave a filter on the recordset.
    QVERIFY(!h.window->RatesRecordset()->IsFiltered());
  }

  void transitOff() {
    Harness h;
    h.Control().services = MixedServices();
    // click() toggles the checkbox from its default. Zero GetShippingTime calls therefore means
    // the passes are on by default, as classPasses also relies on.
    h.Find<QCheckBox>("chkCalculateTransit")->click();
    h.Run();
    QCOMPARE(h.Control().Count(QStringLiteral("call %1").arg(kGetShippingTime)), 0);
    QCOMPARE(h.Column("Days"), QStringList(6, QStringLiteral("n/a")));
  }

  // A pass whose cleaned description is empty names no class: it must not write its days into every row.
  void emptyDescriptionInPassIsSkipped() {
    Harness h;
    // The pass for 70 answers with a description that is only markup. Once cleaned it is empty, so
    // Express keeps n/a, while Media's own pass sets 5.
    h.Control().services = {{QStringLiteral("Express Mail"), 70, QStringLiteral("30.00"), QString()},
                            {QStringLiteral("Media Mail"), 75, QStringLiteral("4.00"), QString()}};
    h.Control().classServices[70] = {{QStringLiteral("&lt;sup&gt;&#174;&lt;/sup&gt;"), 70, QString(), QString()}};
    h.Control().days = {{70, QStringLiteral("1")}, {75, QStringLiteral("5")}};
    h.Run();
    QVERIFY(h.sinks.dialogs.Messages().empty());
    QCOMPARE(h.Column("Class"), (QStringList{"Media Mail", "Express Mail"}));
    QCOMPARE(h.Column("Days"), (QStringList{"5", "n/a"}));
  }

  void quoteInDescription() {
    Harness h;
    // An apostrophe in the name must not stop its pass from finding the row, so Carrier's Choice
    // gets its 3.
    const QString name = QStringLiteral("Carrier's Choice");
    h.Control().services = {{name, 73, QStringLiteral("6.00"), QString()},
                            {QStringLiteral("Carrier Route"), 75, QStringLiteral("5.00"), QString()}};
    h.Control().days = {{73, QStringLiteral("3")}, {75, QStringLiteral("4")}};
    h.Run();
    QCOMPARE(h.Column("Class"), (QStringList{"Carrier Route", name}));
    QCOMPARE(h.Column("Days"), (QStringList{"4", "3"}));
  }

  void failingPassKeepsTheGrid() {
    Harness h;
    h.Control().services = MixedServices();
    h.Control().days = {{72, QStringLiteral("2")}, {70, QStringLiteral("1")}};
    h.Run();
    // The first run succeeds with six rows and keeps their caption for comparison.
    QCOMPARE(h.Grid()->RowCount(), 6);
    const QString caption = h.Grid()->Caption();
    // The message names 70, the second pass after 72, so this failure is set to fall on that
    // second GetShippingTime call.
    h.Control().failures[kGetShippingTime] = {20528, QStringLiteral("No delivery time."), 1};
    (void)SaveUserSetting(QStringLiteral("FromZIP"), QStringLiteral("55555"));
    h.Calculate(QStringLiteral("90210"), QStringLiteral("10017"), QStringLiteral("1"), QStringLiteral("0"));
    QCOMPARE(h.sinks.dialogs.Texts(),
             QStringList{Exe() + QStringLiteral("/20528/No delivery time.\r\nUnable to get shipping time for 70")});
    QCOMPARE(h.Grid()->RowCount(), 6);
    QCOMPARE(h.Grid()->Caption(), caption);  // the failed run's caption is never shown over the old rows
    QCOMPARE(GetUserSetting(QStringLiteral("FromZIP")), QStringLiteral("55555"));
  }

  void sortOrder() {
    Harness h;
    h.Transit(false);
    // Prices of different lengths show that the sort compares right-aligned text. "  9.99" comes
    // before " 12.50", and "1234.50", with no leading blank, sorts before "999.99" because 1
    // precedes 9.
    for (const char* price : {"999.99", "123.00", "1234.50", "12.50", "9.99"}) {
      h.Control().services.push_back({QStringLiteral("S %1").arg(QLatin1String(price)), 75, QLatin1String(price), QString()});
    }
    h.Run();
    QCOMPARE(h.Column("Commercial"), (QStringList{"  9.99", " 12.50", "123.00", "1234.50", "999.99"}));
  }

  void holdAndHolidayRowsAreGone() {
    Harness h;
    h.Transit(false);
    // Rows whose names contain Hold For Pickup or Sunday/Holiday are removed, while a plain Sunday
    // Delivery row stays.
    h.Control().services = {{QStringLiteral("Express Mail"), 70, QStringLiteral("31.60"), QString()},
                            {QStringLiteral("Express Mail Hold For Pickup"), 70, QStringLiteral("31.60"), QString()},
                            {QStringLiteral("Express Mail Sunday/Holiday Delivery"), 70, QStringLiteral("44.10"),
                             QString()},
                            {QStringLiteral("Express Mail Sunday Delivery"), 70, QStringLiteral("40.00"), QString()}};
    h.Run();
    QCOMPARE(h.GridColumn("Class"), (QStringList{"Express Mail", "Express Mail Sunday Delivery"}));
  }

  void fromZipSavedAsTyped() {
    Harness h;
    h.Transit(false);
    h.Control().services = {{QStringLiteral("Media Mail"), 75, QStringLiteral("4.00"), QString()}};
    // The value is saved untrimmed, although acceptedInput shows the control receives the trimmed
    // form.
    h.Calculate(QStringLiteral(" 10022 "), QStringLiteral("20008"), QStringLiteral("1"), QStringLiteral("0"));
    QCOMPARE(GetUserSetting(QStringLiteral("FromZIP")), QStringLiteral(" 10022 "));
    QVERIFY(h.sinks.eventLog.Entries().empty());
  }

  // A run whose From ZIP code is the one stored leaves the store as it is: it is not written (and synced) again.
  void fromZipAlreadyStoredIsNotWrittenAgain() {
    Harness h;
    h.Transit(false);
    h.Control().services = {{QStringLiteral("Media Mail"), 75, QStringLiteral("4.00"), QString()}};
    QVERIFY(SaveUserSetting(QStringLiteral("FromZIP"), QStringLiteral(" 10022 ")));
    // The settings file is the one a QSettings opens for the program's company and product names.
    const QString file = QSettings(ProgramInfo::CompanyName(), ProgramInfo::ProductName()).fileName();
    const auto before = FileIdentity(file);
    QVERIFY(before.first != 0);
    h.Calculate(QStringLiteral(" 10022 "), QStringLiteral("20008"), QStringLiteral("1"), QStringLiteral("0"));
    QCOMPARE(h.Grid()->RowCount(), 1);
    // The same inode and modification time mean the file was not rewritten.
    QVERIFY(FileIdentity(file) == before);
    QCOMPARE(GetUserSetting(QStringLiteral("FromZIP")), QStringLiteral(" 10022 "));
    // A From that differs only in blanks counts as a new value, so this run rewrites the store.
    h.Calculate(QStringLiteral("10022"), QStringLiteral("20008"), QStringLiteral("1"), QStringLiteral("0"));
    QVERIFY(FileIdentity(file) != before);
    QCOMPARE(GetUserSetting(QStringLiteral("FromZIP")), QStringLiteral("10022"));
    QVERIFY(h.sinks.eventLog.Entries().empty());
  }

  // The user scrolled the last run's rows down: the next run shows its own rows from the first, the cheapest.
  void nextRunShowsTheFirstRow() {
    Harness h;
    h.Transit(false);
    // Forty rows are more than the grid shows at once, so the grid can scroll away from the first
    // row.
    for (int i = 0; i < 40; ++i) {
      h.Control().services.push_back(
          {QStringLiteral("Service %1").arg(i), 75, QStringLiteral("%1.00").arg(10 + i), QString()});
    }
    // The window is shown and active, so the table is laid out and its scroll bar gets a range.
    QVERIFY(h.ShowActive());
    h.Run();
    QTableView* table = h.Grid()->Table();
    QScrollBar* bar = table->verticalScrollBar();
    // QTRY waits for layout to give the bar a range, and then for the scroll to move the top row.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QTRY_VERIFY(table->rowAt(0) > 0);

    h.Run();
    QVERIFY(h.sinks.dialogs.Messages().empty());
    QCOMPARE(h.Grid()->CellText(0, QStringLiteral("Commercial")), QStringLiteral("10.00"));
    // The second run resets both the scroll value and the top visible row.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(table->rowAt(0), 0);  // the row at the top of the grid's rows is the first
    QVERIFY(table->visualRect(table->model()->index(0, 0)).intersects(table->viewport()->rect()));
  }

  void gridColumns() {
    Harness h;
    h.Transit(false);
    // Retail 4.5 is shown padded to two decimals as 4.50.
    h.Control().services = {{QStringLiteral("Media Mail"), 75, QStringLiteral("4.5"), QString()}};
    h.Run();
    DataGrid& grid = *h.Grid();
    QVERIFY(grid.IsColumnHidden(QStringLiteral("ServiceType")));
    const double w = grid.VisibleWidth();
    // Each visible column's share of the visible width: 60, 10, 20 and 10 percent.
    const std::pair<const char*, double> shares[] = {{"Class", 0.6}, {"Retail", 0.1}, {"Commercial", 0.2}, {"Days", 0.1}};
    // Each width must be within 7.5 of its share, half the step the comment below names. The
    // expected share is first narrowed to float.
    for (const auto& [column, share] : shares) {
      // The grid keeps widths in whole pixels (15 twips).
      QVERIFY(qAbs(grid.ColumnWidth(QLatin1String(column)) - double(static_cast<float>(w * share))) <= 7.5);
    }
    QCOMPARE(grid.CellText(0, QStringLiteral("Retail")), QStringLiteral("4.50"));
    QCOMPARE(grid.CellText(0, QStringLiteral("Days")), QStringLiteral("n/a"));
    // Commercial is right-aligned, in line with its blank-padded text.
    QVERIFY(grid.CellAlignment(0, QStringLiteral("Commercial")) & Qt::AlignRight);
    // Redraw is switched back on once the run has filled the grid.
    QVERIFY(grid.Redraw());
  }
};

GANTRY_QTEST_MAIN(CalculateTest)
#include "calculate_qtest.moc"
