// FerrolinIntl: quotes international postage. One window; the program ends when it closes.
#include "ferrolinintl/FrmRatesIntl.h"
#include "rateswindow/RatesProgram.h"

int main(int argc, char** argv) {
  return gantry::RunRatesProgram(argc, argv, QStringLiteral("FerrolinIntl"), [](auto control) {
    return std::make_unique<gantry::FrmRatesIntl>(std::move(control));
  });
}
