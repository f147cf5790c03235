// frmBrisklow without a tracking control: layout, tab order, keys, resize, settings and the report a press
// gives when the control could not be created.
#include <QDate>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "helpers/BrisklowHarness.h"
#include "support/Fonts.h"
#include "support/ProgramInfo.h"
#include "support/Twips.h"
#include "support/VexoDummyRoutines.h"
#include "support/testing/QtTestMain.h"

using gantry::TwipsRect;
using gantry::TwipsToPixels;
using gantry::testing::BrisklowHarness;

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { gantry::ProgramInfo::Init(QStringLiteral("Brisklow")); }

  void layout_data();
  void layout();
  void texts_and_look();
  void list_columns();
  void tab_order();
  void enter_in_number_box_presses_nothing();
  void resize_follows_inner_width_data();
  void resize_follows_inner_width();
  void press_without_control_reports_why();
  void refused_settings_file_is_reported_without_secrets();
};

// Each row gives a widget name and its expected geometry in twips; layout converts the row with
// TwipsRect before comparing, so the table stays in the window's own units.
void WindowTest::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");
  // Positions of the frame's controls are inside the frame; the link, box and list take the inner width.
  QTest::newRow("Frame1") << "Frame1" << QRect(0, 0, 6855, 735);
  QTest::newRow("Label4") << "Label4" << QRect(120, 240, 2175, 255);
  QTest::newRow("txtTrackingNumber") << "txtTrackingNumber" << QRect(2400, 240, 3135, 285);
  QTest::newRow("btnTrack") << "btnTrack" << QRect(5760, 240, 975, 315);
  QTest::newRow("SSHotLink1") << "SSHotLink1" << QRect(0, 720, 7095, 375);
  QTest::newRow("txtTrackingInfo") << "txtTrackingInfo" << QRect(0, 1320, 7095, 1695);
  QTest::newRow("ListView1") << "ListView1" << QRect(0, 3120, 7095, 1575);
}

// Runs once per row with a fresh harness; a name that is not found fails at the QVERIFY before the
// geometry comparison dereferences the pointer.
void WindowTest::layout() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  BrisklowHarness h;
  QCOMPARE(h.window->objectName(), QStringLiteral("frmBrisklow"));
  // The 7095 twip window width is the same width the link, box and list rows use, which is the
  // inner width the table's comment refers to.
  QCOMPARE(h.window->size(), TwipsRect(0, 0, 7095, 4815).size());
  auto* widget = gantry::testing::FindByName<QWidget>(h.window.get(), name);
  QVERIFY(widget != nullptr);
  QCOMPARE(widget->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
}

void WindowTest::texts_and_look() {
  gantry::WebToolsValues values;
  values.webSiteHost = QStringLiteral("www.example.test");
  BrisklowHarness h(values);
  QVERIFY(h.saved);
  QCOMPARE(h.window->windowTitle(), QStringLiteral("USPS Brisklow - ") + gantry::Copyright());
  // The year is read from the clock when the test runs, so the title must carry the current year.
  QVERIFY(h.window->windowTitle().contains(QString::number(QDate::currentDate().year())));

  auto* label = h.Find<QLabel>("Label4");
  QCOMPARE(label->text(), QStringLiteral("Delivery Confirmation Number:"));
  QVERIFY(label->alignment() & Qt::AlignRight);
  QVERIFY(h.Number()->text().isEmpty());
  QCOMPARE(h.Track()->text(), QStringLiteral("Track"));
  // The window's faces are the shared list every window takes its fonts from.
  QCOMPARE(h.Track()->font(), gantry::SansSerif(8.25, true));
  QCOMPARE(h.List()->font(), gantry::SansSerif(8.25, false));
  // Track is neither default nor autoDefault, so a Return key has no default button to press;
  // enter_in_number_box_presses_nothing checks this.
  QVERIFY(!h.Track()->isDefault());
  QVERIFY(!h.Track()->autoDefault());

  QCOMPARE(h.Link()->Link(), QStringLiteral("https://www.example.test"));
  QVERIFY(h.Link()->font().underline());
  QVERIFY(!h.Link()->text().isEmpty());
  QVERIFY(!h.Link()->text().contains(u'\n'));

  QVERIFY(h.Info()->isReadOnly());
  QVERIFY(h.Info()->Text().isEmpty());
  // Both scroll bars are always shown and lines never wrap, so long lines scroll sideways instead
  // of folding.
  QCOMPARE(h.Info()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(h.Info()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(h.Info()->lineWrapMode(), QPlainTextEdit::NoWrap);
  QCOMPARE(h.List()->ItemCount(), 0);
}

void WindowTest::list_columns() {
  BrisklowHarness h;
  // Headers and widths are listed in column order; widths are in twips and are converted with
  // TwipsToPixels, so column 0 must be TwipsToPixels(1600) wide.
  const QStringList headers{"Event", "Date", "Time", "City", "State", "Zip", "Company", "Other Info"};
  const QList<int> widths{1600, 1440, 900, 1440, 600, 800, 1440, 1440};
  QCOMPARE(h.List()->columnCount(), 8);
  for (int column = 0; column < 8; ++column) {
    QCOMPARE(h.List()->headerItem()->text(column), headers[column]);
    QCOMPARE(h.List()->columnWidth(column), TwipsToPixels(widths[column]));
  }
  // With sorting off, clicking a header does not reorder the rows.
  QVERIFY(!h.List()->isSortingEnabled());
}

void WindowTest::tab_order() {
  BrisklowHarness h;
  // Focus checks need the window shown and active; otherwise focusWidget can be null and the Tab
  // clicks would have no target.
  QVERIFY(h.ShowActive());
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.Number()));
  // Five Tabs visit the other four controls and then wrap back to the number box, which the focus
  // check above shows holds first focus.
  const char* order[] = {"btnTrack", "ListView1", "SSHotLink1", "txtTrackingInfo", "txtTrackingNumber"};
  for (const char* name : order) {
    // Each Tab goes to whatever holds focus at that moment, so every step depends on the previous
    // one landing; QTRY_COMPARE waits for the focus change to arrive.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
  }
}

void WindowTest::enter_in_number_box_presses_nothing() {
  BrisklowHarness h;
  QVERIFY(h.ShowActive());
  h.Number()->setFocus();
  QTest::keyClicks(h.Number(), QStringLiteral("EJ958083578US"));
  // Return and keypad Enter are different keys, so both are sent.
  QTest::keyClick(h.Number(), Qt::Key_Return);
  QTest::keyClick(h.Number(), Qt::Key_Enter);
  // Delivers any queued events, so a press triggered late would already have reached the sinks
  // before they are checked.
  QCoreApplication::processEvents();
  // Without a control any press would report; Enter must not press Track at all.
  QVERIFY(h.sinks.dialogs.Messages().empty());
  QVERIFY(h.sinks.eventLog.Entries().empty());
  QCOMPARE(h.Number()->text(), QStringLiteral("EJ958083578US"));
}

void WindowTest::resize_follows_inner_width_data() {
  QTest::addColumn<int>("widthTwips");
  QTest::newRow("wider") << 9000;
  QTest::newRow("narrower") << 6000;
}

void WindowTest::resize_follows_inner_width() {
  // Rows make the window wider (9000) and narrower (6000) than its 7095 twip design width; the
  // 5400 height is taller than the 4815 design height.
  QFETCH(int, widthTwips);
  BrisklowHarness h;
  QVERIFY(h.ShowActive());
  h.window->resize(TwipsToPixels(widthTwips), TwipsToPixels(5400));
  QTRY_COMPARE(h.window->width(), TwipsToPixels(widthTwips));
  const struct {
    const char* name;
    int top;
    int height;
  } followers[] = {{"SSHotLink1", 720, 375}, {"txtTrackingInfo", 1320, 1695}, {"ListView1", 3120, 1575}};
  for (const auto& f : followers) {
    QCOMPARE(h.Find<QWidget>(f.name)->geometry(), QRect(0, TwipsToPixels(f.top), TwipsToPixels(widthTwips),
                                                        TwipsToPixels(f.height)));
  }
  // The frame and the button keep their design geometry either way, so at 6000 twips the 6855 twip
  // frame is wider than the window.
  QCOMPARE(h.Find<QFrame>("Frame1")->geometry(), TwipsRect(0, 0, 6855, 735));
  QCOMPARE(h.Track()->geometry(), TwipsRect(5760, 240, 975, 315));
}

void WindowTest::press_without_control_reports_why() {
  BrisklowHarness h;
  h.Number()->setText(QStringLiteral("EJ958083578US"));
  h.Track()->click();

  // Exactly one message box is expected: it starts with the program prefix, names the failed
  // creation, and ends with a CRLF and the message quoting the number.
  const QStringList boxes = h.sinks.dialogs.Texts();
  QCOMPARE(boxes.size(), 1);
  QVERIFY2(boxes[0].startsWith(QStringLiteral("Brisklow/")), qPrintable(boxes[0]));
  QVERIFY2(boxes[0].contains(QStringLiteral("Gantry.Pindrel could not be created")), qPrintable(boxes[0]));
  QVERIFY(boxes[0].endsWith(QStringLiteral("\r\nUnable to locate tracking information for 'EJ958083578US'")));
  // The event log receives one error entry whose line ends with the same message after a slash.
  QCOMPARE(h.sinks.eventLog.Entries().size(), std::size_t{1});
  QCOMPARE(h.sinks.eventLog.Entries()[0].eventType, gantry::kEventError);
  QVERIFY(h.sinks.eventLog.Lines()[0].endsWith(QStringLiteral("/Unable to locate tracking information for 'EJ958083578US'")));
  // After the failure nothing is shown, the pointer is back to default and no press is still
  // counted as running.
  QVERIFY(h.Info()->Text().isEmpty());
  QCOMPARE(h.List()->ItemCount(), 0);
  QCOMPARE(gantry::ScreenPointer(), gantry::kPointerDefault);
  QCOMPARE(h.window->PressesRunning(), 0);
}

void WindowTest::refused_settings_file_is_reported_without_secrets() {
  BrisklowHarness h;
  // A settings file that others can read is refused; its password must not reach the report.
  QVERIFY(h.home.WriteFile(QStringLiteral("WebTools.conf"),
                           "[General]\nWebToolsUserId=SOMEUSER1\nWebToolsPassword=Hidden-Pass-77\n", 0644));
  h.Number()->setText(QStringLiteral("1Z"));
  h.Track()->click();
  const QStringList boxes = h.sinks.dialogs.Texts();
  QCOMPARE(boxes.size(), 1);
  const QString line = h.sinks.eventLog.Lines().value(0);
  QVERIFY(!line.isEmpty());
  // Both the dialog text and the log line are checked for the user id as well as the password.
  for (const QString& text : {boxes[0], line}) {
    QVERIFY2(!text.contains(QStringLiteral("Hidden-Pass-77")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("SOMEUSER1")), qPrintable(text));
  }
}

// Generates main for WindowTest; the moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
GANTRY_QTEST_MAIN(WindowTest)
#include "window_qtest.moc"
