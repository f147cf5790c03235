/*
 * Readies the real tracking control for tests: it trusts the fake's test CA, points XDG_DATA_HOME
 * at a fresh temporary folder and registers the control there with the registrar, keeping any
 * failure as text in m_problem. Settings then names the fake's loopback port as host.
 */
#include "helpers/PindrelSandbox.h"

#include <QProcess>

namespace gantry::testing {

PindrelSandbox::PindrelSandbox() {
#ifndef GANTRY_PINDREL_PATH
  m_problem = QStringLiteral("the tracking control is not built");
#else
  testsupport::FakeWebTools::TrustTestCa();
  if (!m_dataHome.isValid()) {
    m_problem = QStringLiteral("no temporary folder");
    return;
  }
  // The registration store lives under XDG_DATA_HOME: a fresh one for this test program.
  qputenv("XDG_DATA_HOME", m_dataHome.path().toLocal8Bit());
  QProcess regsvr;
  regsvr.start(QStringLiteral(GANTRY_REGSVR_PATH), {QStringLiteral("-s"), QStringLiteral(GANTRY_PINDREL_PATH)});
  // A timeout after 60 seconds, a crash or a nonzero exit all count as failure; the registrar's
  // standard error goes into the message.
  if (!regsvr.waitForFinished(60000) || regsvr.exitStatus() != QProcess::NormalExit || regsvr.exitCode() != 0) {
    m_problem = QStringLiteral("registration failed: ") + QString::fromLocal8Bit(regsvr.readAllStandardError());
  }
#endif
}

WebToolsValues PindrelSandbox::Settings() const {
  WebToolsValues values;
  values.host = QStringLiteral("127.0.0.1:%1").arg(fake.Port());
  values.userId = QString::fromLatin1(kSandboxUserId);
  values.password = QString::fromLatin1(kSandboxPassword);
  values.webSiteHost = QStringLiteral("localhost");
  return values;
}

}  // namespace gantry::testing
