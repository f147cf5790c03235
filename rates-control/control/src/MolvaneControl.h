#pragma once
// MolvaneControl: the rates control object behind the class Molvane. It embeds one RatesComponent and exposes
// it through IMolvane, whose members are listed once in a compiled-in member table.
#include <span>
#include <string>
#include <vector>

#include "gantry/Control.h"
#include "gantry/ControlBase.h"
#include "molvane/RatesComponent.h"

namespace gantry::molvane {

// The class's identities, registration data, persisted properties, events and enumerations.
[[nodiscard]] const ControlClassInfo& MolvaneClassInfo();

class MolvaneControl final : public DispatchControl<MolvaneControl> {
 public:
  MolvaneControl();
  ~MolvaneControl() override;

  // The embedded component, as the accessor families reach it.
  [[nodiscard]] RatesComponent& Postal() { return m_rates; }
  [[nodiscard]] const RatesComponent& Postal() const { return m_rates; }
  // The server certificate while an SSLServerAuthentication event is being delivered; empty otherwise.
  [[nodiscard]] const std::string& AuthenticationCertificate() const { return m_authenticationCert; }

  // The member table, in interface order.
  [[nodiscard]] static std::span<const Entry> Members();

 protected:
  [[nodiscard]] gantry::Component& DispatchComponent() override { return m_rates; }

 private:
  RatesComponent m_rates;
  std::string m_authenticationCert;
};

}  // namespace gantry::molvane
