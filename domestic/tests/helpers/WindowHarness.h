#pragma once
// One frmRates under test: the rates windows' harness with Ferrolin's remembered From ZIP code and its package.
#include <memory>

#include "ferrolin/FrmRates.h"
#include "helpers/RatesWindowHarness.h"
#include "support/UserSettings.h"

namespace gantry::testing {

class WindowHarness : public RatesWindowHarness<FrmRates> {
 public:
  // Stores `fromZip` (when given) before the window loads, as an earlier run would have.
  explicit WindowHarness(std::unique_ptr<RatesControl> control, const QString* fromZip = nullptr) {
    if (fromZip != nullptr) (void)SaveUserSetting(QStringLiteral("FromZIP"), *fromZip);
    Open(std::move(control));
  }

  // Types the package into the window's boxes.
  void Type(const QString& from, const QString& to, const QString& pounds, const QString& ounces) const {
    Box("txtFromZip")->setText(from);
    Box("txtToZip")->setText(to);
    Box("txtPounds")->setText(pounds);
    Box("txtOunces")->setText(ounces);
  }

  // Types the package and runs one calculation by clicking the button.
  void Calculate(const QString& from, const QString& to, const QString& pounds, const QString& ounces) const {
    Type(from, to, pounds, ounces);
    window->cmdCalculatePostage_Click();
  }
};

}  // namespace gantry::testing
