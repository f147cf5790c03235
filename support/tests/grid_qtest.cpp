// The grid bound to a rates recordset, tested as a real widget offscreen.
#include "support/DataGrid.h"
#include "support/RatesRecordset.h"
#include "support/Twips.h"
#include "support/testing/QtTestMain.h"
#include "support/testing/RecordingSinks.h"
#include "support/testing/WidgetLookup.h"

#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

using namespace gantry;

namespace {

// Builds a domestic rates recordset with one row per list, taking Class, Commercial, Retail and
// Days from positions 0 to 3; a short list gives empty strings through QStringList::value. Every
// row gets ServiceType 72. If creation fails the null pointer is returned, and adding stops at the
// first failed AddNew.
RecordsetPtr Rates(const QList<QStringList>& rows) {
  RecordsetPtr rs;
  HandlerError err;
  if (!CreateRatesRecordset(rs, err)) return rs;
  for (const QStringList& row : rows) {
    if (rs->AddNew() != 0) break;
    (void)rs->SetValue(QStringLiteral("Class"), row.value(0));
    (void)rs->SetValue(QStringLiteral("Commercial"), row.value(1));
    (void)rs->SetValue(QStringLiteral("Retail"), row.value(2));
    (void)rs->SetValue(QStringLiteral("Days"), row.value(3));
    (void)rs->SetValue(QStringLiteral("ServiceType"), 72);
  }
  return rs;
}

}  // namespace

class GridTest : public QObject {
  Q_OBJECT

 private slots:
  // The grid must keep its own copy of the rows: the bound recordset is closed and freed by
  // CreateRatesRecordset and later released, yet the cell texts, painting and the empty event log
  // show nothing read from it.
  void keepsItsRowsWhenTheRecordsetIsClosedAndReplaced() {
    testing::ScopedRecordingSinks sinks;
    QWidget window;
    window.setObjectName(QStringLiteral("frmRates"));
    auto* grid = new DataGrid(&window);
    grid->setObjectName(QStringLiteral("SSUltraGrid1"));
    SetTwipsGeometry(*grid, 120, 3240, 8055, 4575);
    window.resize(TwipsToPixels(8250), TwipsToPixels(8325));
    window.show();
    // Waiting for exposure makes the later repaint and grab draw on a real surface.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The prices keep their leading blanks because no column format is set in this test.
    RecordsetPtr rs = Rates({{"Priority Mail", "  7.45", "  8.30", "2"}, {"Express Mail", " 26.35", " 28.75", "1"}});
    QCOMPARE(grid->SetDataSource(rs.get()), 0);
    HandlerError err;
    QVERIFY(CreateRatesRecordset(rs, err));  // closes and frees the bound one
    QVERIFY(rs->AddNew() == 0 && rs->SetValue(QStringLiteral("Class"), QStringLiteral("new run")) == 0);

    auto* found = testing::FindByName<DataGrid>(&window, QStringLiteral("SSUltraGrid1"));
    QCOMPARE(found, grid);
    // Two rows, not the one added to the replacement recordset.
    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(grid->CellText(1, QStringLiteral("Class")), QStringLiteral("Express Mail"));
    QCOMPARE(grid->CellText(0, QStringLiteral("Retail")), QStringLiteral("  8.30"));
    grid->Table()->viewport()->repaint();  // paints every cell from the grid's own rows
    (void)window.grab();

    // Releasing the new recordset must not affect the grid either.
    rs.reset();
    QCOMPARE(grid->CellText(0, QStringLiteral("Commercial")), QStringLiteral("  7.45"));
    QVERIFY(sinks.eventLog.Entries().empty());
  }

  // A closed recordset is refused with kRsErrClosed and the grid keeps its earlier single row. An
  // unknown column names itself in the error description, alignment 9 is rejected as an invalid
  // argument, and binding null succeeds and empties the grid.
  void refusesAClosedRecordsetAndUnknownColumns() {
    DataGrid grid;
    RecordsetPtr rs = Rates({{"A", "1", "1", "1"}});
    QCOMPARE(grid.SetDataSource(rs.get()), 0);
    QVERIFY(rs->Close() == 0);
    QCOMPARE(grid.SetDataSource(rs.get()), kRsErrClosed);
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(grid.SetColumnFormat(QStringLiteral("Colour"), QStringLiteral("##0")), kRsErrFieldNotFound);
    QVERIFY(grid.LastErrorDescription().contains(QStringLiteral("Colour")));
    QCOMPARE(grid.SetColumnAlignment(QStringLiteral("Class"), 9), kRsErrInvalidArgument);
    QCOMPARE(grid.SetDataSource(nullptr), 0);
    QCOMPARE(grid.RowCount(), 0);
  }

  // The "####0.00" picture trims the leading blanks and fixes two decimals, so "  7.45" shows as
  // "7.45" and "1234.5" as "1234.50"; text that is not a number, such as "n/a", stays as it is,
  // and "##0" turns "2.5" into "3".
  void columnLayout() {
    DataGrid grid;
    SetTwipsGeometry(grid, 0, 0, 8055, 4575);
    RecordsetPtr rs = Rates({{"Priority Mail", "  7.45", "n/a", "2.5"}, {"Library", "1234.5", "  8.3", "n/a"}});
    QCOMPARE(grid.SetDataSource(rs.get()), 0);
    QCOMPARE(grid.SetColumnFormat(QStringLiteral("Retail"), QStringLiteral("####0.00")), 0);
    QCOMPARE(grid.SetColumnFormat(QStringLiteral("Commercial"), QStringLiteral("####0.00")), 0);
    QCOMPARE(grid.SetColumnFormat(QStringLiteral("Days"), QStringLiteral("##0")), 0);
    QCOMPARE(grid.CellText(0, QStringLiteral("Commercial")), QStringLiteral("7.45"));
    QCOMPARE(grid.CellText(1, QStringLiteral("Commercial")), QStringLiteral("1234.50"));
    QCOMPARE(grid.CellText(0, QStringLiteral("Retail")), QStringLiteral("n/a"));
    QCOMPARE(grid.CellText(1, QStringLiteral("Retail")), QStringLiteral("8.30"));
    QCOMPARE(grid.CellText(0, QStringLiteral("Days")), QStringLiteral("3"));

    QCOMPARE(grid.SetColumnAlignment(QStringLiteral("Retail"), kAlignRight), 0);
    QVERIFY(grid.CellAlignment(0, QStringLiteral("Retail")) & Qt::AlignRight);
    QVERIFY(grid.CellAlignment(0, QStringLiteral("Class")) & Qt::AlignLeft);

    QCOMPARE(grid.SetColumnHidden(QStringLiteral("ServiceType"), true), 0);
    QVERIFY(grid.IsColumnHidden(QStringLiteral("ServiceType")));

    // VisibleWidth is in twips and may be a little less than the 8055-twip grid width but not
    // more.
    const double w = grid.VisibleWidth();
    QVERIFY(w > 7500 && w <= 8055);
    QCOMPARE(grid.SetColumnWidth(QStringLiteral("Class"), w * 0.6), 0);
    // A set width may come back off by up to one pixel's worth of twips.
    QVERIFY(std::abs(grid.ColumnWidth(QStringLiteral("Class")) - w * 0.6) <= kTwipsPerPixel);

    // A new binding starts its columns afresh.
    QCOMPARE(grid.SetDataSource(rs.get()), 0);
    // Rebinding drops the hidden flag and the "##0" format, so Days shows its raw "2.5" again.
    QVERIFY(!grid.IsColumnHidden(QStringLiteral("ServiceType")));
    QCOMPARE(grid.CellText(0, QStringLiteral("Days")), QStringLiteral("2.5"));
  }

  // Rows and columns the user scrolled away from: a new binding shows its first row and first column.
  void newBindingStartsAtTheTopLeft() {
    QWidget window;
    auto* grid = new DataGrid(&window);
    SetTwipsGeometry(*grid, 0, 0, 6000, 3000);
    window.resize(TwipsToPixels(6000), TwipsToPixels(3000));
    QList<QStringList> rows;
    // Forty rows and a 9000-twip Class column in a 6000 by 3000 twip grid make both scroll bars
    // appear.
    for (int i = 0; i < 40; ++i) rows << QStringList{QStringLiteral("Service %1").arg(i), "1.00", "1.00", "1"};
    RecordsetPtr rs = Rates(rows);
    QCOMPARE(grid->SetDataSource(rs.get()), 0);
    QCOMPARE(grid->SetColumnWidth(QStringLiteral("Class"), 9000), 0);  // wider than the grid
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView* table = grid->Table();
    // Scroll ranges are set only once the shown table has been laid out, so the check is retried.
    QTRY_VERIFY(table->verticalScrollBar()->maximum() > 0 && table->horizontalScrollBar()->maximum() > 0);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    // A first visible row above 0 proves the scroll really moved the view.
    QTRY_VERIFY(table->rowAt(0) > 0);

    grid->SetRedraw(false);  // as the windows bind and lay out
    QCOMPARE(grid->SetDataSource(rs.get()), 0);
    QCOMPARE(grid->SetColumnWidth(QStringLiteral("Class"), 9000), 0);
    grid->SetRedraw(true);
    // Even with redraw off during the rebind, both scroll positions return to zero.
    QCOMPARE(table->verticalScrollBar()->value(), 0);
    QCOMPARE(table->horizontalScrollBar()->value(), 0);
    QTRY_COMPARE(table->rowAt(0), 0);
    QCOMPARE(table->columnAt(0), 0);
  }

  // The caption label is plain text and Caption returns the string unchanged, markup included.
  // SetRedraw maps straight onto updatesEnabled, and an empty caption hides the label.
  void captionIsPlainTextAndRedrawSwitches() {
    QWidget window;
    auto* grid = new DataGrid(&window);
    grid->SetCaption(QStringLiteral("To ZIP <b>20008</b> - All costs in USD ($)"));
    auto* caption = testing::FindByName<QLabel>(grid, QStringLiteral("caption"));
    QVERIFY(caption != nullptr);
    QCOMPARE(caption->textFormat(), Qt::PlainText);
    QCOMPARE(grid->Caption(), QStringLiteral("To ZIP <b>20008</b> - All costs in USD ($)"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Visibility is only settled after the window is processed, so the check is retried.
    QTRY_VERIFY(caption->isVisible());
    grid->SetRedraw(false);
    QVERIFY(!grid->Redraw() && !grid->updatesEnabled());
    grid->SetRedraw(true);
    QVERIFY(grid->Redraw() && grid->updatesEnabled());
    grid->SetCaption(QString());
    QTRY_VERIFY(!caption->isVisible());
  }

  // Rows trace the number pictures: the digits after the point fix the decimals, halves round away
  // from zero ("2.5" to "3", "-1.005" to "-1.01"), and text that is not a number, blanks included,
  // is returned unchanged.
  void formatsNumbersLikeTheirPictures_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two decimals") << "  12.5" << "####0.00" << "12.50";
    QTest::newRow("below one") << "0.5" << "####0.00" << "0.50";
    QTest::newRow("whole, half up") << "2.5" << "##0" << "3";
    QTest::newRow("zero") << "0" << "##0" << "0";
    QTest::newRow("negative") << "-1.005" << "####0.00" << "-1.01";
    QTest::newRow("not a number") << "n/a" << "####0.00" << "n/a";
    QTest::newRow("blanks") << "      " << "####0.00" << "      ";
  }
  void formatsNumbersLikeTheirPictures() {
    QFETCH(QString, text);
    QFETCH(QString, picture);
    QFETCH(QString, shown);
    QCOMPARE(FormatNumberText(text, picture), shown);
  }
};

GANTRY_QTEST_MAIN(GridTest)
#include "grid_qtest.moc"
