/*
 * Prepares the real rates control for tests. It trusts the test CA, points XDG_DATA_HOME at a
 * temporary folder, and loads and registers the control's library, recording any failure as the
 * problem text. WriteSettings names the local service as the host, and CreateControl falls back to
 * a MissingRatesControl carrying the creation error.
 */
#include "helpers/MolvaneSandbox.h"

#include <dlfcn.h>

#include "gantry/ClassRegistry.h"
#include "gantry/ControlExports.h"
#include "rateswindow/DispatchRatesControl.h"
#include "support/WebToolsSettings.h"

namespace gantry::testing {

#ifndef GANTRY_MOLVANE_LIBRARY
#define GANTRY_MOLVANE_LIBRARY ""
#endif

MolvaneSandbox::MolvaneSandbox() {
  testsupport::FakeWebTools::TrustTestCa();
  if (!m_dataHome.isValid()) {
    m_problem = QStringLiteral("no temporary folder");
    return;
  }
  qputenv("XDG_DATA_HOME", m_dataHome.path().toLocal8Bit());
  const char* library = GANTRY_MOLVANE_LIBRARY;
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  auto* registerServer =
      handle != nullptr ? reinterpret_cast<RegisterServerFunction>(dlsym(handle, kRegisterServerExport)) : nullptr;
  // When dlopen fails, handle stays null and dlsym is skipped, so a missing library and a missing
  // export give the same problem text.
  if (registerServer == nullptr) {
    m_problem = QStringLiteral("cannot load %1").arg(QString::fromLocal8Bit(library));
    return;
  }
  std::string error;
  // The library's register function runs inside Edit with the library path; a failing HResult puts
  // Edit's error text into the problem.
  const HResult hr = RegistryStore::Edit(
      RegistryStore::DefaultPath(), [&](RegistryStore& store) { return registerServer(&store, library); }, &error);
  if (Failed(hr)) m_problem = QStringLiteral("registration failed: %1").arg(QString::fromStdString(error));
}

MolvaneSandbox::~MolvaneSandbox() = default;

bool MolvaneSandbox::WriteSettings() const {
  WebToolsValues values;
  values.host = QStringLiteral("127.0.0.1:%1").arg(fake.Port());
  values.userId = QStringLiteral("SANDBOXUSER");
  values.password = QStringLiteral("sandbox-secret");
  values.webSiteHost = QStringLiteral("localhost");
  WebToolsSettings settings;
  return settings.Save(values) == 0;
}

std::unique_ptr<RatesControl> MolvaneSandbox::CreateControl() const {
  int number = 0;
  QString description;
  std::unique_ptr<RatesControl> control =
      DispatchRatesControl::Create(QStringLiteral("Gantry.Molvane"), StoredMolvaneData(), number, description);
  if (!control) control = std::make_unique<MissingRatesControl>(number, description);
  return control;
}

}  // namespace gantry::testing
