#pragma once
// Pindrel, the tracking control: the IPindrel dispatch interface over one TrackingComponent, its events
// interface, enumerations, persisted properties and registration. Hosts create it through the class registry
// ("Gantry.Pindrel") and drive it late-bound by DISPID.
#include <cstdint>
#include <span>
#include <string>

#include "gantry/ControlBase.h"
#include "gantry/Guid.h"
#include "pindrel/TrackingComponent.h"

namespace gantry::pindrel {

// DISPIDs of IPindrel, in slot order.
enum PindrelDispId : DispId {
  kIdFirewallAutoDetect = 1,
  kIdFirewallType = 2,
  kIdFirewallHost = 3,
  kIdFirewallPassword = 4,
  kIdFirewallPort = 5,
  kIdFirewallUser = 6,
  kIdPackageSignedBy = 7,
  kIdPostageProvider = 8,
  kIdProxyAuthScheme = 9,
  kIdProxyAutoDetect = 10,
  kIdProxyPassword = 11,
  kIdProxyPort = 12,
  kIdProxyServer = 13,
  kIdProxySSL = 14,
  kIdProxyUser = 15,
  kIdRequestType = 16,
  kIdSSLAcceptServerCertEncoded = 17,
  kIdSSLCertEncoded = 18,
  kIdSSLCertStore = 19,
  kIdSSLCertStorePassword = 20,
  kIdSSLCertStoreType = 21,
  kIdSSLCertSubject = 22,
  kIdSSLServerCertEncoded = 23,
  kIdTimeout = 24,
  kIdTrackEventCount = 25,
  kIdTrackEventAddress1 = 26,  // 26 to 38: one indexed property per event text, in record order
  kIdTrackEventZipCode = 38,
  kIdUSPSAccountNumber = 39,
  kIdUSPSPassword = 40,
  kIdUSPSServer = 41,
  kIdUSPSUserId = 42,
  kIdSSLAcceptServerCertEncodedB = 43,
  kIdSSLCertEncodedB = 44,
  kIdSSLCertStoreB = 45,
  kIdSSLServerCertEncodedB = 46,
  kIdSSLServerAuthenticationCertEncodedB = 47,
  kIdConfig = 502,
  kIdReset = 503,
  kIdTrackShipment = 504,
  kIdOnStartPage = 1610743908,
  kIdOnEndPage = 1610743909,
};

// DISPIDs of _IPindrelEvents.
enum PindrelEventId : DispId {
  kEventError = 1,
  kEventNotification = 2,
  kEventSSLServerAuthentication = 3,
  kEventSSLStatus = 4,
};

// Help contexts: properties 24400 + DISPID unless their entry says otherwise; the methods their own.
inline constexpr std::uint32_t kHelpPropertyBase = 24400;
inline constexpr std::uint32_t kHelpConfig = 44401;
inline constexpr std::uint32_t kHelpReset = 44402;
inline constexpr std::uint32_t kHelpTrackShipment = 44403;

// Identities that hosts store; they never change from one build to the next.
inline constexpr Guid kClsid{0xA54CA32C, 0xC3F6, 0x451A, {0x95, 0x0B, 0xEF, 0x00, 0x79, 0xDB, 0x07, 0x2B}};
inline constexpr Guid kTypeLibId{0x2A95A6CB, 0x7B1F, 0x46E4, {0xA2, 0xA2, 0xB8, 0xB8, 0xF1, 0x50, 0xA6, 0x48}};
inline constexpr Guid kInterfaceId{0x57462DBD, 0xE174, 0x46F1, {0xA1, 0x40, 0xD5, 0x0A, 0x44, 0x47, 0xF1, 0xFE}};
inline constexpr Guid kEventsInterfaceId{0x926BFEAD, 0x84A3, 0x46D8, {0x99, 0x06, 0xA5, 0x84, 0x02, 0x01, 0x26, 0x0A}};

inline constexpr char kProgId[] = "Gantry.Pindrel.1";
inline constexpr char kVersionIndependentProgId[] = "Gantry.Pindrel";
inline constexpr char kOtherProgId[] = "Gantry16.Pindrel";

[[nodiscard]] const ControlClassInfo& PindrelClassInfo();

class PindrelControl final : public DispatchControl<PindrelControl> {
 public:
  // Every get of this control clears the component's last code before it reads, numbers and byte forms too.
  static constexpr bool kEveryGetClearsLastCode = true;

  PindrelControl();
  ~PindrelControl() override;

  // The embedded component, as the accessor families reach it.
  [[nodiscard]] TrackingComponent& Postal() { return m_track; }
  [[nodiscard]] const TrackingComponent& Postal() const { return m_track; }
  // The server certificate while an SSLServerAuthentication event is being delivered; the tracking code raises
  // none, so it stays empty.
  [[nodiscard]] const std::string& AuthenticationCertificate() const { return m_authenticationCert; }

  [[nodiscard]] bool OnStartPageCalled() const { return m_onStartPageCalled; }
  void SetOnStartPageCalled() { m_onStartPageCalled = true; }

  // The member table, in interface order.
  [[nodiscard]] static std::span<const Entry> Members();

 protected:
  [[nodiscard]] Component& DispatchComponent() override { return m_track; }

 private:
  void ApplyDefaults();

  TrackingComponent m_track;
  std::string m_authenticationCert;
  bool m_onStartPageCalled = false;
};

}  // namespace gantry::pindrel
