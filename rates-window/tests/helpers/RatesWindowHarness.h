#pragma once
// One rates window under test (frmRates or frmRatesIntl): a temporary settings home, recording sinks and the
// window with its control, and the look-ups both windows' tests make. Each window's own harness derives from it
// and adds what only that window has.
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <memory>

#include "helpers/FakeRatesControl.h"
#include "support/DataGrid.h"
#include "support/Recordset.h"
#include "support/testing/RecordingSinks.h"
#include "support/testing/TempSettingsHome.h"
#include "support/testing/WidgetLookup.h"

namespace gantry::testing {

template <class Window>
class RatesWindowHarness {
 public:
  template <class T>
  [[nodiscard]] T* Find(const char* name) const {
    return FindByName<T>(window.get(), QString::fromLatin1(name));
  }
  [[nodiscard]] QLineEdit* Box(const char* name) const { return Find<QLineEdit>(name); }
  [[nodiscard]] DataGrid* Grid() const { return Find<DataGrid>("SSUltraGrid1"); }
  [[nodiscard]] QString Status() const { return Find<QLabel>("lblStatus")->text(); }

  // The scripted control the window was made with (a test that made it with another control must not ask).
  [[nodiscard]] FakeRatesControl& Control() const {
    auto* fake = dynamic_cast<FakeRatesControl*>(window->Molvane1());
    if (fake == nullptr) qFatal("the window under test was not made with a FakeRatesControl");
    return *fake;
  }

  // Shows the window and waits until it is the active window (its activation handler has run then).
  [[nodiscard]] bool ShowActive() const {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
  }

  // The displayed text of `field` in every grid row.
  [[nodiscard]] QStringList GridColumn(const char* field) const {
    QStringList values;
    for (int row = 0; row < Grid()->RowCount(); ++row) values << Grid()->CellText(row, QString::fromLatin1(field));
    return values;
  }

  // Field `field` of every row of the window's recordset, in cursor order.
  [[nodiscard]] QStringList Column(const char* field) const {
    QStringList values;
    Recordset* rs = window->RatesRecordset();
    if (rs == nullptr || rs->MoveFirst() != 0) return values;
    while (!rs->Eof()) {
      values << rs->Text(QString::fromLatin1(field));
      if (rs->MoveNext() != 0) break;
    }
    return values;
  }

  TempSettingsHome home;
  ScopedRecordingSinks sinks;
  std::unique_ptr<Window> window;

 protected:
  RatesWindowHarness() = default;
  ~RatesWindowHarness() = default;
  RatesWindowHarness(const RatesWindowHarness&) = delete;
  RatesWindowHarness& operator=(const RatesWindowHarness&) = delete;

  // Creates the window once the settings home and the sinks are in place (and whatever the derived harness
  // stored before the window loads).
  void Open(std::unique_ptr<RatesControl> control) { window = std::make_unique<Window>(std::move(control)); }
};

}  // namespace gantry::testing
