// Brisklow: tracks a package. One window; the program ends when it closes.
#include <QApplication>

#include "brisklow/FrmBrisklow.h"
#include "support/ProgramInfo.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  gantry::ProgramInfo::Init(QStringLiteral("Brisklow"));
  gantry::FrmBrisklow::InstallEventPump();

  gantry::FrmBrisklow window;
  window.show();
  window.activateWindow();
  return QApplication::exec();
}
