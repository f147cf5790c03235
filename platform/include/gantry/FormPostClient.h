#pragma once
// The HTTPS form-post client the postal components derive from: form fields posted as
// "application/x-www-form-urlencoded", one request at a time, run on the caller's thread over libcurl's multi
// interface. While it waits it calls the host's pump hook, so the host may call into the component again;
// a second request during the wait is refused with 143 before it touches anything of the running one.
//
// Transport rules: https only; redirects are never followed; the peer's certificate and host name are always
// verified against the system's CA store, or the file named by SSL_CERT_FILE when that is set; user
// information taken from a URL goes only to that URL's host; an answer over 16 MiB fails cleanly.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gantry/Component.h"
#include "gantry/SocketErrors.h"

namespace gantry {

// Codes of the client's own failures (socket and name-resolution failures use 10004 to 11004).
inline constexpr int kErrTlsHandshake = 270;        // the TLS handshake failed
inline constexpr int kErrCertificateRejected = 271; // the server's certificate or host name did not verify
inline constexpr int kErrCaFile = 272;              // the CA file cannot be read
inline constexpr int kErrClientCertificate = 273;   // the client certificate setting cannot be used
inline constexpr int kErrBadUrl = 280;              // not an https URL, or a malformed one
inline constexpr int kErrAnswerTooLarge = 281;      // the answer passed the 16 MiB cap or the set limit
inline constexpr int kErrProxy = 283;               // the proxy or firewall refused or failed
inline constexpr int kErrConnectionClosed = 284;    // the server closed before the whole answer arrived
inline constexpr int kErrRedirectSetting = 285;     // redirects are never followed
inline constexpr int kErrTransfer = 290;            // any other transfer failure

// The hard cap on an answer body.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{16} * 1024 * 1024;

// What the host's pump hook answers after handling its pending events.
enum class PumpAction { GoOn, Stop };
// Called repeatedly on the requesting thread while a request waits (every few milliseconds at most).
// It must not throw; Stop ends the wait with 301 "Interrupted.".
using PumpHook = std::function<PumpAction()>;

// The hook for every client that has none of its own (the programs install one that pumps Qt's events).
// An empty hook removes it; without any hook the client just waits.
void SetProcessPumpHook(PumpHook hook);

// Enumerated connection settings, as the controls' properties number them.
inline constexpr int kFirewallNone = 0;
inline constexpr int kFirewallTunnel = 1;
inline constexpr int kFirewallSocks4 = 2;
inline constexpr int kFirewallSocks5 = 3;

inline constexpr int kProxySslAutomatic = 0;
inline constexpr int kProxySslAlways = 1;
inline constexpr int kProxySslNever = 2;
inline constexpr int kProxySslTunnel = 3;

inline constexpr int kAuthBasic = 0;
inline constexpr int kAuthDigest = 1;
inline constexpr int kAuthProprietary = 2;
inline constexpr int kAuthNone = 3;
inline constexpr int kAuthNtlm = 4;
inline constexpr int kAuthNegotiate = 5;

inline constexpr int kCertStoreUser = 0;
inline constexpr int kCertStoreMachine = 1;
inline constexpr int kCertStorePfxFile = 2;
inline constexpr int kCertStorePfxBlob = 3;
inline constexpr int kCertStorePemKeyFile = 6;
inline constexpr int kCertStorePemKeyBlob = 7;

// Everything a request reads from the client's settings; a running request works on its own copy.
struct ConnectionSettings {
  int timeoutSeconds = 60;  // 0: no limit
  std::string proxyServer;
  std::int32_t proxyPort = 80;
  std::string proxyUser;
  std::string proxyPassword;
  int proxyAuthScheme = kAuthBasic;
  bool proxyAutoDetect = false;
  int proxySsl = kProxySslAutomatic;
  int firewallType = kFirewallNone;
  std::string firewallHost;  // dotted address, empty when none
  std::int32_t firewallPort = 0;
  std::string firewallUser;
  std::string firewallPassword;
  bool firewallAutoDetect = false;
  std::string sslCertStore = "MY";  // exact bytes: a file name or a blob, per sslCertStoreType
  std::string sslCertStorePassword;
  int sslCertStoreType = kCertStoreUser;
  std::string sslCertSubject;
  std::string sslCertEncoded;              // exact bytes, kept for the control
  std::string sslAcceptServerCertEncoded;  // exact bytes; never turns verification off
  std::string userAgent;
  std::int64_t transferLimit = 0;  // answer bytes; 0: only the 16 MiB cap
};

class FormPostClient : public Component {
 public:
  FormPostClient();
  ~FormPostClient() override;

  // Form fields, in the order they are added.
  void ClearFormFields();
  void AddFormField(std::string_view name, std::string_view value);
  [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& FormFields() const { return m_fields; }

  // Posts the form fields to `url` and waits for the answer body. 0 with the body in `answer`, or a failure code
  // with the kept error text (143 when a request is already running: nothing else is touched then).
  [[nodiscard]] int PostForm(std::string_view url, std::string& answer);
  [[nodiscard]] bool Busy() const { return m_busy; }

  // The body of the last request as posted (form-encoded), kept until the next post or Reset.
  [[nodiscard]] const std::string& FullRequest() const { return m_fullRequest; }
  // The status line and headers of the last answer.
  [[nodiscard]] const std::string& StatusLine() const { return m_statusLine; }
  [[nodiscard]] const std::string& AnswerHeaders() const { return m_answerHeaders; }
  // The server's certificate (PEM) of the last request that reported one.
  [[nodiscard]] const std::string& ServerCertificate() const { return m_serverCert; }

  // User information taken from the last posted URL that had some; sent only to that URL's host.
  [[nodiscard]] bool HoldsUrlPassword() const { return !m_urlPassword.empty(); }
  [[nodiscard]] const std::string& UrlUser() const { return m_urlUser; }
  [[nodiscard]] const std::string& UrlPassword() const { return m_urlPassword; }

  // The client's reset: form fields, last request and answer records, kept URL user and password, last error.
  // Connection settings stay. A running transfer is not disturbed: it owns copies of what it uses.
  [[nodiscard]] int Reset();

  // This client's own pump hook, used instead of the process-wide one when set.
  void SetPumpHook(PumpHook hook) { m_pumpHook = std::move(hook); }

  // Connection settings. Setters that can fail return a code with the kept text.
  [[nodiscard]] const ConnectionSettings& Settings() const { return m_settings; }
  [[nodiscard]] int Timeout() const { return m_settings.timeoutSeconds; }
  void SetTimeout(int seconds) { m_settings.timeoutSeconds = seconds; }
  [[nodiscard]] const std::string& ProxyServer() const { return m_settings.proxyServer; }
  void SetProxyServer(std::string_view value) { m_settings.proxyServer = value; }
  [[nodiscard]] std::int32_t ProxyPort() const { return m_settings.proxyPort; }
  void SetProxyPort(std::int32_t value) { m_settings.proxyPort = value; }
  [[nodiscard]] const std::string& ProxyUser() const { return m_settings.proxyUser; }
  void SetProxyUser(std::string_view value) { m_settings.proxyUser = value; }
  [[nodiscard]] const std::string& ProxyPassword() const { return m_settings.proxyPassword; }
  void SetProxyPassword(std::string_view value);
  [[nodiscard]] int ProxyAuthScheme() const { return m_settings.proxyAuthScheme; }
  void SetProxyAuthScheme(int value) { m_settings.proxyAuthScheme = value; }
  [[nodiscard]] bool ProxyAutoDetect() const { return m_settings.proxyAutoDetect; }
  void SetProxyAutoDetect(bool value) { m_settings.proxyAutoDetect = value; }
  [[nodiscard]] int ProxySSL() const { return m_settings.proxySsl; }
  // Also sets FirewallType: fwTunnel for psTunnel, fwNone for the others.
  void SetProxySSL(int value);
  [[nodiscard]] int FirewallType() const { return m_settings.firewallType; }
  // A zero FirewallPort becomes 80 for fwTunnel and 1080 for the SOCKS types; fwNone sets it to 0.
  void SetFirewallType(int value);
  [[nodiscard]] const std::string& FirewallHost() const { return m_settings.firewallHost; }
  // Empty clears; a dotted IPv4 address is kept as is; a name is resolved and its first address kept
  // (a failed lookup gives 11001 "Host not found").
  [[nodiscard]] int SetFirewallHost(std::string_view value);
  [[nodiscard]] std::int32_t FirewallPort() const { return m_settings.firewallPort; }
  void SetFirewallPort(std::int32_t value) { m_settings.firewallPort = value; }
  [[nodiscard]] const std::string& FirewallUser() const { return m_settings.firewallUser; }
  void SetFirewallUser(std::string_view value) { m_settings.firewallUser = value; }
  [[nodiscard]] const std::string& FirewallPassword() const { return m_settings.firewallPassword; }
  void SetFirewallPassword(std::string_view value);
  [[nodiscard]] bool FirewallAutoDetect() const { return m_settings.firewallAutoDetect; }
  // Clears the firewall address and port; when on, takes a SOCKS firewall from ALL_PROXY when it names one.
  void SetFirewallAutoDetect(bool value);
  [[nodiscard]] const std::string& SSLCertStore() const { return m_settings.sslCertStore; }
  void SetSSLCertStore(std::string_view bytes) { m_settings.sslCertStore = bytes; }
  [[nodiscard]] const std::string& SSLCertStorePassword() const { return m_settings.sslCertStorePassword; }
  void SetSSLCertStorePassword(std::string_view value);
  [[nodiscard]] int SSLCertStoreType() const { return m_settings.sslCertStoreType; }
  void SetSSLCertStoreType(int value) { m_settings.sslCertStoreType = value; }
  [[nodiscard]] const std::string& SSLCertSubject() const { return m_settings.sslCertSubject; }
  void SetSSLCertSubject(std::string_view value) { m_settings.sslCertSubject = value; }
  [[nodiscard]] const std::string& SSLCertEncoded() const { return m_settings.sslCertEncoded; }
  void SetSSLCertEncoded(std::string_view bytes) { m_settings.sslCertEncoded = bytes; }
  [[nodiscard]] const std::string& SSLAcceptServerCertEncoded() const {
    return m_settings.sslAcceptServerCertEncoded;
  }
  void SetSSLAcceptServerCertEncoded(std::string_view bytes) { m_settings.sslAcceptServerCertEncoded = bytes; }
  [[nodiscard]] std::int64_t TransferLimit() const { return m_settings.transferLimit; }
  void SetTransferLimit(std::int64_t bytes) { m_settings.transferLimit = bytes; }

  // The client's own Config settings, then the component base's.
  [[nodiscard]] int HandleConfig(const ConfigSetting& setting, std::string& result) override;

  // The form body encoding: blank as "+", everything but A-Z a-z 0-9 "-._*" as %XX.
  [[nodiscard]] static std::string FormEncode(std::string_view text);

  // What one running request owns (defined inside the platform).
  struct Transfer;

 private:
  [[nodiscard]] int RunTransfer(Transfer& transfer, std::string& answer);
  [[nodiscard]] int WaitForTransfer(Transfer& transfer);
  [[nodiscard]] int FinishTransfer(Transfer& transfer, int curlCode, std::string& answer);
  [[nodiscard]] int TakeUrlCredentials(std::string_view url, Transfer& transfer);
  [[nodiscard]] PumpAction Pump();
  void WriteDebugLog(const Transfer& transfer, int code, std::string_view answer) const;

  struct CurlHandles;
  std::unique_ptr<CurlHandles> m_curl;  // one easy handle and its multi, kept for connection reuse
  std::vector<std::pair<std::string, std::string>> m_fields;
  ConnectionSettings m_settings;
  std::string m_fullRequest;
  std::string m_statusLine;
  std::string m_answerHeaders;
  std::string m_serverCert;
  std::string m_urlUser;
  std::string m_urlPassword;
  std::string m_urlHost;  // host (and port) the kept credentials belong to
  PumpHook m_pumpHook;
  bool m_busy = false;
};

}  // namespace gantry
