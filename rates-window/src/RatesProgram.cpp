/*
 * Starts a rates program: the application and program info, then the event pump hook, then the
 * rates control. If creation fails, a MissingRatesControl carrying the creation error is used
 * instead, and the control goes to the factory's window.
 */
#include "rateswindow/RatesProgram.h"

#include <QApplication>

#include "rateswindow/DispatchRatesControl.h"
#include "support/ProgramInfo.h"

namespace gantry {

int RunRatesProgram(int argc, char** argv, const QString& programName, const RatesWindowFactory& makeWindow) {
  QApplication app(argc, argv);
  ProgramInfo::Init(programName);
  RatesWindowBase::InstallEventPump();

  int number = 0;
  QString description;
  std::unique_ptr<RatesControl> control = DispatchRatesControl::Create(
      QStringLiteral("Gantry.Molvane"), StoredMolvaneData(), number, description);
  if (!control) control = std::make_unique<MissingRatesControl>(number, description);

  // The window stays alive until exec returns.
  const std::unique_ptr<RatesWindowBase> window = makeWindow(std::move(control));
  window->show();
  window->activateWindow();
  return QApplication::exec();
}

}  // namespace gantry
