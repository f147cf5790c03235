#pragma once
// The start of both postage programs: the application, the program's name, the event pump, the rates control
// (a stand-in that fails every call when it cannot be created), and the one window shown until it closes.
#include <QString>

#include <functional>
#include <memory>

#include "rateswindow/RatesControl.h"
#include "rateswindow/RatesWindowBase.h"

namespace gantry {

using RatesWindowFactory = std::function<std::unique_ptr<RatesWindowBase>(std::unique_ptr<RatesControl>)>;

// Runs the program and returns its exit code.
[[nodiscard]] int RunRatesProgram(int argc, char** argv, const QString& programName,
                                  const RatesWindowFactory& makeWindow);

}  // namespace gantry
