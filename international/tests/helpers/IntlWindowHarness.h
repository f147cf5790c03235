#pragma once
// One frmRatesIntl under test: a temporary settings home, recording sinks and the window with its control.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "ferrolinintl/FrmRatesIntl.h"
#include "ferrolinintl/NotesBox.h"
#include "support/DataGrid.h"
#include "support/testing/RecordingSinks.h"
#include "support/testing/TempSettingsHome.h"
#include "support/testing/WidgetLookup.h"

namespace gantry::testing {

class IntlWindowHarness {
 public:
  explicit IntlWindowHarness(std::unique_ptr<RatesControl> control)
      : window(std::make_unique<FrmRatesIntl>(std::move(control))) {}

  template <class T>
  [[nodiscard]] T* Find(const char* name) const {
    return FindByName<T>(window.get(), QString::fromLatin1(name));
  }
  [[nodiscard]] QLineEdit* Box(const char* name) const { return Find<QLineEdit>(name); }
  [[nodiscard]] DataGrid* Grid() const { return Find<DataGrid>("SSUltraGrid1"); }
  [[nodiscard]] QString Notes() const { return Find<NotesBox>("txtNotes")->Text(); }
  [[nodiscard]] QString Status() const { return Find<QLabel>("lblStatus")->text(); }

  // Shows the window and waits until it is the active window (its activation handler has run then).
  [[nodiscard]] bool ShowActive() const {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
  }

  // Types the package and runs one calculation as the button's click does.
  void Calculate(const QString& country, const QString& pounds, const QString& ounces) const {
    Box("txtCountry")->setText(country);
    Box("txtPounds")->setText(pounds);
    Box("txtOunces")->setText(ounces);
    window->cmdCalculatePostage_Click();
  }

  // The displayed text of `field` in every grid row.
  [[nodiscard]] QStringList GridColumn(const char* field) const {
    QStringList values;
    for (int row = 0; row < Grid()->RowCount(); ++row) values << Grid()->CellText(row, QString::fromLatin1(field));
    return values;
  }

  TempSettingsHome home;
  ScopedRecordingSinks sinks;
  std::unique_ptr<FrmRatesIntl> window;
};

}  // namespace gantry::testing
