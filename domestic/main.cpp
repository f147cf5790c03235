// Ferrolin: quotes domestic postage. One window; the program ends when it closes.
#include "ferrolin/FrmRates.h"
#include "rateswindow/RatesProgram.h"

int main(int argc, char** argv) {
  return gantry::RunRatesProgram(argc, argv, QStringLiteral("Ferrolin"), [](auto control) {
    return std::make_unique<gantry::FrmRates>(std::move(control));
  });
}
