#pragma once
// The real tracking control against the local fake of the postal service: a temporary registration store with
// libpindrel.so registered in it by the registrar, the test CA trusted, and Web Tools settings naming the fake.
#include <QString>
#include <QTemporaryDir>

#include "support/WebToolsSettings.h"
#include "testsupport/FakeWebTools.h"

namespace gantry::testing {

inline constexpr char kSandboxUserId[] = "SANDBOXUSER";
inline constexpr char kSandboxPassword[] = "Sandbox-Secret-93";

class PindrelSandbox {
 public:
  PindrelSandbox();

  // Empty when the set-up worked, else what failed (the control may not be built yet).
  [[nodiscard]] const QString& Problem() const { return m_problem; }
  // The Web Tools values that name the fake as the host.
  [[nodiscard]] WebToolsValues Settings() const;

  testsupport::FakeWebTools fake;

 private:
  QTemporaryDir m_dataHome;
  QString m_problem;
};

}  // namespace gantry::testing
