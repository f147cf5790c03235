#pragma once
// One frmRatesIntl under test: the rates windows' harness with FerrolinIntl's notes box and its package.
#include <memory>

#include "ferrolinintl/FrmRatesIntl.h"
#include "ferrolinintl/NotesBox.h"
#include "helpers/RatesWindowHarness.h"

namespace gantry::testing {

class IntlWindowHarness : public RatesWindowHarness<FrmRatesIntl> {
 public:
  explicit IntlWindowHarness(std::unique_ptr<RatesControl> control) { Open(std::move(control)); }

  [[nodiscard]] QString Notes() const { return Find<NotesBox>("txtNotes")->Text(); }

  // Types the package and runs one calculation as the button's click does.
  void Calculate(const QString& country, const QString& pounds, const QString& ounces) const {
    Box("txtCountry")->setText(country);
    Box("txtPounds")->setText(pounds);
    Box("txtOunces")->setText(ounces);
    window->cmdCalculatePostage_Click();
  }
};

}  // namespace gantry::testing
