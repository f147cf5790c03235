#pragma once
// One frmRates under test: a temporary settings home, recording sinks and the window with its control.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "ferrolin/FrmRates.h"
#include "support/DataGrid.h"
#include "support/UserSettings.h"
#include "support/testing/RecordingSinks.h"
#include "support/testing/TempSettingsHome.h"
#include "support/testing/WidgetLookup.h"

namespace gantry::testing {

class WindowHarness {
 public:
  // Stores `fromZip` (when given) before the window loads, as an earlier run would have.
  explicit WindowHarness(std::unique_ptr<RatesControl> control, const QString* fromZip = nullptr) {
    if (fromZip != nullptr) (void)SaveUserSetting(QStringLiteral("FromZIP"), *fromZip);
    window = std::make_unique<FrmRates>(std::move(control));
  }

  template <class T>
  [[nodiscard]] T* Find(const char* name) const {
    return FindByName<T>(window.get(), QString::fromLatin1(name));
  }
  [[nodiscard]] QLineEdit* Box(const char* name) const { return Find<QLineEdit>(name); }
  [[nodiscard]] DataGrid* Grid() const { return Find<DataGrid>("SSUltraGrid1"); }

  // Shows the window and waits until it is the active window (its activation handler has run then).
  [[nodiscard]] bool ShowActive() const {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
  }

  // Types the package and runs one calculation by clicking the button.
  void Calculate(const QString& from, const QString& to, const QString& pounds, const QString& ounces) const {
    Box("txtFromZip")->setText(from);
    Box("txtToZip")->setText(to);
    Box("txtPounds")->setText(pounds);
    Box("txtOunces")->setText(ounces);
    window->cmdCalculatePostage_Click();
  }

  TempSettingsHome home;
  ScopedRecordingSinks sinks;
  std::unique_ptr<FrmRates> window;
};

}  // namespace gantry::testing
