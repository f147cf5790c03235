// What `scripts/run brisklow --sandbox` gives a newcomer: the fake-webtools program on loopback with its
// throwaway CA, the tracking control registered by the registrar, settings naming the fake, and the service's
// test number tracked through the window.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "helpers/BrisklowHarness.h"
#include "support/ProgramInfo.h"
#include "support/testing/QtTestMain.h"

using gantry::testing::BrisklowHarness;

class SandboxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void test_number_fills_box_and_list();
  void columns_show_their_texts_whole();
  void other_number_is_one_the_service_has_no_record_of();

 private:
  [[nodiscard]] gantry::WebToolsValues Settings() const;

  QTemporaryDir m_work;
  QProcess m_fake;
  int m_port = 0;
};

void SandboxTest::initTestCase() {
#if !defined(GANTRY_PINDREL_PATH) || !defined(GANTRY_FAKE_WEBTOOLS_PATH)
  QSKIP("the tracking control or the fake-webtools program is not built");
#else
  gantry::ProgramInfo::Init(QStringLiteral("Brisklow"));
  gantry::FrmBrisklow::InstallEventPump();
  QVERIFY(m_work.isValid());
  const QString portFile = m_work.filePath(QStringLiteral("port"));
  const QString caFile = m_work.filePath(QStringLiteral("ca.pem"));
  m_fake.start(QStringLiteral(GANTRY_FAKE_WEBTOOLS_PATH),
               {QStringLiteral("--port-file"), portFile, QStringLiteral("--ca-out"), caFile});
  QVERIFY(m_fake.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(QFile(portFile).size() > 0, 30000);
  QFile port(portFile);
  QVERIFY(port.open(QIODevice::ReadOnly));
  m_port = QString::fromLatin1(port.readAll()).trimmed().toInt();
  QVERIFY(m_port > 0);
  qputenv("SSL_CERT_FILE", caFile.toLocal8Bit());

  QVERIFY(QDir().mkpath(m_work.filePath(QStringLiteral("data"))));
  qputenv("XDG_DATA_HOME", m_work.filePath(QStringLiteral("data")).toLocal8Bit());
  QProcess regsvr;
  regsvr.start(QStringLiteral(GANTRY_REGSVR_PATH), {QStringLiteral("-s"), QStringLiteral(GANTRY_PINDREL_PATH)});
  QVERIFY(regsvr.waitForFinished(60000));
  QCOMPARE(regsvr.exitCode(), 0);
#endif
}

void SandboxTest::cleanupTestCase() {
  if (m_fake.state() == QProcess::NotRunning) return;
  m_fake.terminate();
  if (!m_fake.waitForFinished(10000)) m_fake.kill();
}

gantry::WebToolsValues SandboxTest::Settings() const {
  gantry::WebToolsValues values;
  values.host = QStringLiteral("127.0.0.1:%1").arg(m_port);
  values.userId = QStringLiteral("SANDBOX");
  values.webSiteHost = QStringLiteral("localhost");
  return values;
}

void SandboxTest::test_number_fills_box_and_list() {
  BrisklowHarness h(Settings());
  QVERIFY(h.saved);
  QVERIFY(h.ShowActive());
  QTest::keyClicks(h.Number(), QStringLiteral("EJ958083578US"));
  QTest::mouseClick(h.Track(), Qt::LeftButton);

  QVERIFY2(h.sinks.dialogs.Messages().empty(), qPrintable(h.sinks.dialogs.Texts().join(u'|')));
  QVERIFY(h.Info()->Text().startsWith(QStringLiteral("Your item was delivered at 8:10 am on June 1")));
  // The detail answer tells the same delivery as the summary and fills every column but the company, which the
  // service leaves empty.
  QCOMPARE(h.List()->ItemCount(), 4);
  const QStringList first = {QStringLiteral("DELIVERED"), QStringLiteral("June 1"),
                             QStringLiteral("8:10 am"),   QStringLiteral("WILMINGTON"),
                             QStringLiteral("DE"),        QStringLiteral("19801"),
                             QString(),                   QStringLiteral("AuthorizedAgent=false")};
  for (int column = 0; column < first.size(); ++column) QCOMPARE(h.List()->ItemText(0, column), first[column]);
  // Each later summary line names the date, time, event, city, state and ZIP code of the matching row.
  const QStringList lines = h.Info()->Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  QCOMPARE(lines.size(), h.List()->ItemCount());
  for (int row = 1; row < lines.size(); ++row) {
    for (int column = 0; column < 6; ++column) {
      QVERIFY2(lines[row].contains(h.List()->ItemText(row, column), Qt::CaseInsensitive),
               qPrintable(lines[row] + QStringLiteral(" / ") + h.List()->ItemText(row, column)));
    }
  }
}

// The list's columns were laid out for the window's face: the package's dates, times ("11:07 am" the widest),
// cities, states and ZIP codes are shown whole, not cut at their column's edge.
void SandboxTest::columns_show_their_texts_whole() {
  BrisklowHarness h(Settings());
  QVERIFY(h.ShowActive());
  QTest::keyClicks(h.Number(), QStringLiteral("EJ958083578US"));
  QTest::mouseClick(h.Track(), Qt::LeftButton);
  const gantry::EventListView& list = *h.List();
  QCOMPARE(list.ItemCount(), 4);
  QCOMPARE(list.ItemText(1, 2), QStringLiteral("11:07 am"));
  // A cell's text keeps a margin from either edge of its column.
  const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
  for (int column = 1; column <= 5; ++column) {
    for (int row = 0; row < list.ItemCount(); ++row) {
      const QString text = list.ItemText(row, column);
      const int needed = list.fontMetrics().horizontalAdvance(text) + 2 * margin;
      QVERIFY2(needed <= list.columnWidth(column),
               qPrintable(QStringLiteral("\"%1\" needs %2 pixels, its column has %3")
                              .arg(text).arg(needed).arg(list.columnWidth(column))));
    }
  }
}

// Any number but the test number is one the service has no record of: the service's own answer, reported as
// every failed press is, and nothing in the box or the list.
void SandboxTest::other_number_is_one_the_service_has_no_record_of() {
  BrisklowHarness h(Settings());
  QVERIFY(h.ShowActive());
  QTest::keyClicks(h.Number(), QStringLiteral("9400111899223197428490"));
  QTest::mouseClick(h.Track(), Qt::LeftButton);
  QCOMPARE(h.sinks.dialogs.Texts(),
           QStringList{QStringLiteral("Brisklow/20528/[-2147219302] The Postal Service could not locate the tracking "
                                      "information for your request. Please verify your tracking number and try "
                                      "again later.\r\nUnable to locate tracking information for "
                                      "'9400111899223197428490'")});
  QCOMPARE(h.Info()->Text(), QString());
  QCOMPARE(h.List()->ItemCount(), 0);
}

GANTRY_QTEST_MAIN(SandboxTest)
#include "sandbox_qtest.moc"
