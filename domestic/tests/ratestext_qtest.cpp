// The text rules of the rates windows: the number test, the leading-number value, the price column, the
// cleaning of service descriptions, and the stored property data of Molvane1.
#include <QTest>

#include "rateswindow/DispatchRatesControl.h"
#include "rateswindow/RatesText.h"
#include "support/testing/QtTestMain.h"

using namespace gantry;

// Qt Test runs each private slot as a test, and a slot ending in _data supplies rows that QFETCH
// reads in the slot of the same name, once per row.
class RatesTextTest : public QObject {
  Q_OBJECT

 private slots:
  void numericText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    // Accepted as numbers: surrounding spaces, one leading sign, commas only in groups of three
    // before the point, a bare leading or trailing point, and an exponent. Rejected: a tab, an
    // inner blank, a trailing sign, a comma out of place, a second point, or an exponent with no
    // digits.
    const std::pair<const char*, bool> rows[] = {
        {"10022", true},   {" 10022 ", true}, {"1.234", true},   {"-1234", true},   {"+12", true},
        {"1,234", true},   {"12,345.5", true}, {".5", true},     {"5.", true},      {"1e3", true},
        {"1E-3 ", true},   {"", false},       {"   ", false},    {"1002a", false},  {"1 234", false},
        {"1,23", false},   {"1234,567", false}, {".", false},    {"-", false},      {"1e", false},
        {"1.2.3", false},  {"\t12", false},   {"12-", false},    {",123", false}};
    // The text itself names each row, so a failing case reports the exact input.
    for (const auto& [text, numeric] : rows) QTest::newRow(text) << QString::fromLatin1(text) << numeric;
  }
  void numericText() {
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(IsNumericText(text), numeric);
  }

  void leadingValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // Blanks are ignored, so " 1 2 " gives 12 and "- 4" gives -4. Reading stops at the first other
    // character: "3 days" gives 3, "1,000" gives 1 and "1e" gives 1. Text with no leading number
    // gives 0, and an exponent too large for a double, as in "1e999", also gives 0.
    const std::pair<const char*, double> rows[] = {
        {"2", 2},        {"2.5", 2.5},     {"-1", -1},     {"abc", 0},     {"", 0},     {" 1 2 ", 12},
        {"3 days", 3},   {"1e3", 1000},    {"1e", 1},      {"1,000", 1},   {".5x", 0.5}, {"- 4", -4},
        {"16", 16},      {"x", 0},         {"1e999", 0}};
    for (const auto& [text, value] : rows) QTest::newRow(text) << QString::fromLatin1(text) << value;
  }
  void leadingValue() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(LeadingValue(text), value);
  }

  // Whole values print with no decimal point, and 2.5 keeps its one decimal.
  void numberText() {
    QCOMPARE(NumberText(2), QStringLiteral("2"));
    QCOMPARE(NumberText(2.5), QStringLiteral("2.5"));
    QCOMPARE(NumberText(0), QStringLiteral("0"));
    QCOMPARE(NumberText(-3), QStringLiteral("-3"));
  }

  // RetailColumn right-aligns the list price to six characters, or shows n/a when it is empty or
  // 0.00. CommercialColumn uses the commercial price unless it is empty or 0.00, and then falls
  // back to the list price, even a 0.00 one. When both are empty it gives six blanks. A
  // seven-character price is kept whole.
  void priceColumns_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("commercial");
    QTest::addColumn<QString>("retail");
    QTest::addColumn<QString>("commercialColumn");
    QTest::newRow("both") << "8.30" << "7.45" << "  8.30" << "  7.45";
    QTest::newRow("list only") << "12.5" << "" << "  12.5" << "  12.5";
    QTest::newRow("commercial 0.00") << "9.10" << "0.00" << "  9.10" << "  9.10";
    QTest::newRow("list empty") << "" << "" << "n/a" << "      ";
    QTest::newRow("list 0.00") << "0.00" << "" << "n/a" << "  0.00";
    QTest::newRow("seven characters") << "1234.50" << "" << "1234.50" << "1234.50";
  }
  void priceColumns() {
    QFETCH(QString, list);
    QFETCH(QString, commercial);
    QFETCH(QString, retail);
    QFETCH(QString, commercialColumn);
    QCOMPARE(RetailColumn(list), retail);
    QCOMPARE(CommercialColumn(commercial, list), commercialColumn);
  }

  // Descriptions come with the superscript markup escaped once or twice, and the mark inside the
  // sup element is removed whether written by name or as &#174; or &#8482;. Upper-case tags are
  // removed around a numeric mark, but an upper-case tag around a named &amp;reg; is left as it
  // is.
  void cleaning_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("escaped twice") << "Express Mail&amp;lt;sup&amp;gt;&amp;amp;reg;&amp;lt;/sup&amp;gt; Box"
                                   << "Express Mail Box";
    QTest::newRow("reg") << "Priority Mail&lt;sup&gt;&amp;reg;&lt;/sup&gt;" << "Priority Mail";
    QTest::newRow("trade") << "Express&lt;sup&gt;&amp;trade;&lt;/sup&gt;" << "Express";
    QTest::newRow("8482 at the end") << "Mail&lt;sup&gt;&#8482;&lt;/sup&gt;" << "Mail";
    QTest::newRow("8482 upper case") << "Mail&LT;SUP&GT;&#8482;&LT;/SUP&GT;" << "Mail";
    QTest::newRow("174") << "Mail&lt;sup&gt;&#174;&lt;/sup&gt; Flat" << "Mail Flat";
    QTest::newRow("upper-case reg stays") << "Mail&LT;sup&gt;&amp;reg;&lt;/sup&gt;"
                                          << "Mail&LT;sup&gt;&amp;reg;&lt;/sup&gt;";
    // Removing the inner mark joins "&#17" and "4;" into a new mark, which stays because the
    // result is not scanned a second time.
    QTest::newRow("joined text not scanned again") << "&lt;sup&gt;&#17&lt;sup&gt;&#174;&lt;/sup&gt;4;&lt;/sup&gt;"
                                                   << "&lt;sup&gt;&#174;&lt;/sup&gt;";
  }
  void cleaning() {
    QFETCH(QString, description);
    QFETCH(QString, cleaned);
    QCOMPARE(CleanServiceDescription(description), cleaned);
  }

  void trimAndWeight() {
    // Only spaces are stripped from the ends, so the tab and the space before it survive.
    QCOMPARE(TrimBlanks(QStringLiteral("  10022 \t ")), QStringLiteral("10022 \t"));
    // The pounds are trimmed and joined with the ounces and both units.
    QCOMPARE(WeightText(QStringLiteral(" 2.5 "), QStringLiteral("0")), QStringLiteral("2.5 lbs 0 oz"));
  }

  // The form's stored property data of Molvane1: 30 defaults with the default server address.
  void storedData() {
    const std::vector<std::uint8_t> data = StoredMolvaneData();
    // Only the length and the first two bytes are checked, and the rest of the data is not
    // compared.
    QCOMPARE(data.size(), std::size_t{316});
    QCOMPARE(data[0], std::uint8_t{0x00});
    QCOMPARE(data[1], std::uint8_t{0x09});
  }
};

// The moc file included below supplies the meta-object code that Q_OBJECT declares, which Qt Test
// needs to find the slots.
GANTRY_QTEST_MAIN(RatesTextTest)
#include "ratestext_qtest.moc"
