// FerrolinIntl: quotes international postage. One window; the program ends when it closes.
#include <QApplication>

#include <memory>

#include "ferrolinintl/FrmRatesIntl.h"
#include "rateswindow/DispatchRatesControl.h"
#include "support/ProgramInfo.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  gantry::ProgramInfo::Init(QStringLiteral("FerrolinIntl"));
  gantry::RatesWindowBase::InstallEventPump();

  int number = 0;
  QString description;
  std::unique_ptr<gantry::RatesControl> control = gantry::DispatchRatesControl::Create(
      QStringLiteral("Gantry.Molvane"), gantry::StoredMolvaneData(), number, description);
  if (!control) control = std::make_unique<gantry::MissingRatesControl>(number, description);

  gantry::FrmRatesIntl window(std::move(control));
  window.show();
  window.activateWindow();
  return QApplication::exec();
}
