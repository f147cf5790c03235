// The default message box and the busy pointer, tested as real widgets offscreen.
#include "support/ProgramInfo.h"
#include "support/VexoDummyRoutines.h"
#include "support/testing/QtTestMain.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace gantry;

// Tests the default message box and busy pointer as real widgets on the offscreen platform.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // VexoBox blocks in a modal loop, so a timer firing every 10 ms finds the active modal box,
  // records what it shows and clicks OK. The markup in the text must come through literally
  // because the box is set to plain text, and the title is the executable name.
  void messageBoxShowsPlainTextAndReturnsTheButton() {
    QString seenText;
    QString seenTitle;
    Qt::TextFormat seenFormat = Qt::AutoText;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      seenText = box->text();
      seenTitle = box->windowTitle();
      seenFormat = box->textFormat();
      box->button(QMessageBox::Ok)->click();
    });
    poll.start(10);
    const int pressed = VexoBox(QStringLiteral("<b>From ZIP</b> must be numeric"));
    poll.stop();
    QCOMPARE(pressed, kIdOk);
    QCOMPARE(seenText, QStringLiteral("<b>From ZIP</b> must be numeric"));
    QCOMPARE(seenFormat, Qt::PlainText);
    QCOMPARE(seenTitle, ProgramInfo::ExecutableName());
  }

  // Two sets followed by one clear must leave no override cursor at all, so the indicator does not
  // stack the way repeated setOverrideCursor calls do; the second clear then changes nothing and
  // the pointer reads as the default.
  void delayIndicatorDoesNotStack() {
    SetDelayIndicator();
    SetDelayIndicator();
    QVERIFY(QGuiApplication::overrideCursor() != nullptr);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ClearDelayIndicator();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    ClearDelayIndicator();
    QCOMPARE(ScreenPointer(), kPointerDefault);
  }
};

GANTRY_QTEST_MAIN(DialogsTest)
#include "dialogs_qtest.moc"
