#pragma once
// The real rates control against the local fake of the postal service: a temporary registration store with
// libmolvane.so registered in it, the test CA trusted, and Web Tools settings pointing at the fake.
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "rateswindow/RatesControl.h"
#include "testsupport/FakeWebTools.h"

namespace gantry::testing {

class MolvaneSandbox {
 public:
  MolvaneSandbox();
  ~MolvaneSandbox();

  // Empty when the set-up worked, else what failed.
  [[nodiscard]] const QString& Problem() const { return m_problem; }
  // Writes WebTools.conf (in the current settings home) naming the fake as the host.
  [[nodiscard]] bool WriteSettings() const;
  // A new Molvane1 created through the registry and restored from the stored property data.
  [[nodiscard]] std::unique_ptr<RatesControl> CreateControl() const;

  testsupport::FakeWebTools fake;

 private:
  QTemporaryDir m_dataHome;
  QString m_problem;
};

}  // namespace gantry::testing
