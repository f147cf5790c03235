#pragma once
// The postal layer both controls share: the Web Tools credentials and server, the provider and flag settings,
// the last answer and the reader that holds it, and the one way a request reaches the service,
// PostWebToolsRequest. RatesComponent and TrackingComponent derive from it.
#include <cstdint>
#include <string>
#include <string_view>

#include "gantry/FormPostClient.h"
#include "gantry/XmlReader.h"

namespace gantry {

// The service's public host; the stored form of the server URL depends on its exact length.
inline constexpr std::string_view DefaultWebToolsHost = "secure.shippingapis.com";

// Codes of the postal layer.
inline constexpr int kErrServiceError = 527;    // the answer holds an Error element
inline constexpr int kErrInvalidValue = 528;    // invalid service type or postage provider

// The fixed text for the service's "package too large" error number 0x800407da.
inline constexpr std::string_view kPackageTooLargeText = "Package dimensions exceed maximum allowed.";

// Which service answers.
inline constexpr int ppNone = 0;
inline constexpr int ppEndicia = 1;
inline constexpr int ppStamps = 2;

// Defaults of the provider paths.
inline constexpr std::string_view kDefaultRequesterId = "GNTY";
inline constexpr std::string_view kDefaultStampsNamespace = "http://stamps.com/xml/namespace/2015/12/swsim/swsimv50";
inline constexpr std::string_view kDefaultStampsServerPath = "/swsim/swsimv50.asmx";

struct CredentialsRecord {
  std::string USPSAccountNumber;
  std::string USPSPassword;
  std::string USPSServer;
  std::string USPSUserId;
};

class PostalBase : public FormPostClient {
 public:
  PostalBase();
  ~PostalBase() override;

  // Sends one request: the fields API and XML posted to USPSServer; the answer parsed, a root Error turned into
  // 527, otherwise the answer handed to HandleAnswer. 0 or the first failure's code.
  [[nodiscard]] int PostWebToolsRequest(std::string_view xml, std::string_view api);
  // What PostWebToolsRequest does with the body a transfer brought: kept as the last answer, parsed, a root Error
  // turned into 527, otherwise handed to HandleAnswer. 0 or the first failure's code.
  [[nodiscard]] int TakeAnswer(std::string body);

  // 0 when the answer has no element at `path`; otherwise keeps "[" + Number + "] " + Description and gives 527.
  [[nodiscard]] int CheckErrorElement(std::string_view path);
  // CheckErrorElement of `format` with its one "%i" filled with package + 1.
  [[nodiscard]] int CheckPackageError(std::string_view format, int package);

  // 528 "Invalid postage provider." for anything but 0, 1, 2 (negative values too); else stores it.
  [[nodiscard]] int SetPostageProvider(std::int32_t value);
  [[nodiscard]] std::int32_t PostageProvider() const { return m_postageProvider; }

  // The shared part of Reset; gives the form-post client's reset result.
  [[nodiscard]] int PostalReset();
  // The control's Reset. PostalBase's is PostalReset.
  [[nodiscard]] virtual int ResetComponent();
  // Called by PostWebToolsRequest with an answer that parsed and holds no root Error; its code is the request's.
  [[nodiscard]] virtual int HandleAnswer();

  // Config: the postal settings, then the form-post client's, then the component base's.
  [[nodiscard]] int HandleConfig(const ConfigSetting& setting, std::string& result) override;
  [[nodiscard]] int PostalConfig(const ConfigSetting& setting, std::string& result);

  // The friendly view of a form body: "+" as a blank, "%XX" below 128 as its character (see the .cpp for the
  // rest).
  [[nodiscard]] static std::string UrlDecode(std::string_view body);

  // Fields.
  [[nodiscard]] CredentialsRecord& Credentials() { return m_credentials; }
  [[nodiscard]] const CredentialsRecord& Credentials() const { return m_credentials; }
  // The last answer exactly as received (FullResponse), and the reader that holds it parsed.
  [[nodiscard]] const std::string& FullResponse() const { return m_lastAnswer; }
  [[nodiscard]] XmlReader& AnswerReader() { return m_reader; }
  [[nodiscard]] const XmlReader& AnswerReader() const { return m_reader; }

  [[nodiscard]] std::int64_t ShipmentSpecialServices() const { return m_shipmentSpecialServices; }
  void SetShipmentSpecialServices(std::int64_t value) { m_shipmentSpecialServices = value; }
  [[nodiscard]] bool TestMode() const { return m_testMode != 0; }
  [[nodiscard]] bool UseStandardPost() const { return m_useStandardPost != 0; }
  [[nodiscard]] bool EscapeEndiciaXML() const { return m_escapeEndiciaXml != 0; }
  void SetEscapeEndiciaXML(bool on) { m_escapeEndiciaXml = on ? 1 : 0; }

 protected:
  CredentialsRecord m_credentials;
  std::int32_t m_postageProvider = ppNone;
  std::int64_t m_shipmentSpecialServices = 0;
  std::int32_t m_testMode = 0;             // TESTMODE
  std::int32_t m_certify = 0;              // Certify
  std::int32_t m_escapeEndiciaXml = 0;     // EscapeEndiciaXML
  std::int32_t m_useStandardPost = 0;      // UseStandardPost
  std::int32_t m_rectangularShaped = 1;    // RectangularShaped
  std::int32_t m_endiciaInsuredMail = 1;   // EndiciaInsuredMail
  std::int32_t m_endiciaInsuranceType = 0; // EndiciaInsuranceType
  std::string m_requesterId{kDefaultRequesterId};
  std::string m_requestId;
  std::string m_stampsNamespace{kDefaultStampsNamespace};
  std::string m_stampsServerPath{kDefaultStampsServerPath};
  std::string m_stampsAuthenticator;
  std::string m_declaredValue;
  std::string m_integratorTxId;

 private:
  void ResetAnswer();
  [[nodiscard]] bool TextSetting(const ConfigSetting& setting, std::string& result);
  [[nodiscard]] bool FlagSetting(const ConfigSetting& setting, std::string& result);

  std::string m_lastAnswer;
  XmlReader m_reader;
  std::string m_friendlyRequest;
};

}  // namespace gantry
