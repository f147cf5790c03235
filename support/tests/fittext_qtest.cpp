// Captions that a fixed layout width would cut get a narrower or smaller font; places and sizes never move.
#include "support/FitText.h"
#include "support/testing/QtTestMain.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace gantry;

class FitTextTest : public QObject {
  Q_OBJECT

 private slots:
  // At a 12 pt bold font the long captions are given widths too narrow for them, so both the label
  // and the check box must shrink while the short "Zip:" caption in 200 px keeps 12 pt. The shrunk
  // label must keep its bold weight and its exact geometry.
  void cutCaptionsShrinkAndFittingOnesStay() {
    QWidget window;
    QFont big = window.font();
    big.setPointSizeF(12);
    big.setBold(true);
    window.setFont(big);
    auto* narrow = new QLabel(QStringLiteral("Package Weight:"), &window);
    narrow->setGeometry(0, 0, 70, 17);
    auto* wide = new QLabel(QStringLiteral("Zip:"), &window);
    wide->setGeometry(0, 20, 200, 17);
    auto* box = new QCheckBox(QStringLiteral("Calculate Shipping Times"), &window);
    box->setGeometry(0, 40, 110, 17);

    // The window is passed so its child widgets are visited.
    FitCaptionsToWidths(window);

    QVERIFY(QFontMetrics(narrow->font()).horizontalAdvance(narrow->text()) <= narrow->contentsRect().width());
    QVERIFY(narrow->font().bold());
    QCOMPARE(narrow->geometry(), QRect(0, 0, 70, 17));
    QCOMPARE(wide->font().pointSizeF(), 12.0);
    QVERIFY(box->font().pointSizeF() < 12.0);
  }

  // The entry's font is sized from the sample "99999" rather than its empty contents, so that
  // sample must fit the 41 px box.
  void anEntryFitsItsLongestSample() {
    QWidget window;
    QFont big = window.font();
    big.setPointSizeF(14);
    window.setFont(big);
    auto* zip = new QLineEdit(&window);
    zip->setGeometry(0, 0, 41, 19);
    FitEntryToWidth(*zip, QStringLiteral("99999"));
    QVERIFY(QFontMetrics(zip->font()).horizontalAdvance(QStringLiteral("99999")) <= 41);
  }

  void aCaptionThatCannotFitStopsAtTheSmallestSize() {
    QLabel label(QStringLiteral("A caption far too long for any font at this width"));
    label.setGeometry(0, 0, 10, 17);
    FitCaptionsToWidths(label);  // a label is not its own child: nothing happens
    // The font stops shrinking at 6 pt even though the text still cannot fit 10 px.
    FitFontToWidth(label, label.text(), 10);
    QCOMPARE(label.font().pointSizeF(), 6.0);
  }
};

GANTRY_QTEST_MAIN(FitTextTest)
#include "fittext_qtest.moc"
