// The client's connection settings: setters with their side rules, and its own Config settings.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>
#include <curl/curl.h>

#include "FormPostClientTransfer.h"
#include "gantry/FormPostClient.h"

namespace gantry {

namespace {

// inet_pton accepts only the full a.b.c.d form, so "10.1" or a host name fails here and goes on to
// resolution.
bool IsDottedIpv4(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// The first IPv4 address of `name`, or empty.
std::string ResolveFirstAddress(const std::string& name) {
  // Asks for IPv4 stream addresses only and converts the first entry to text. The result list is
  // freed before returning. A failed lookup or conversion gives an empty string. The lookup blocks
  // the caller.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return {};
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
  freeaddrinfo(found);
  return ok ? std::string(text) : std::string();
}

}  // namespace

// WipeSecret zeroes the old bytes first; otherwise a shorter new value would leave the old value's
// tail in the buffer the assignment may reuse.
void FormPostClient::SetProxyPassword(std::string_view value) {
  WipeSecret(m_settings.proxyPassword);
  m_settings.proxyPassword = value;
}

void FormPostClient::SetFirewallPassword(std::string_view value) {
  WipeSecret(m_settings.firewallPassword);
  m_settings.firewallPassword = value;
}

void FormPostClient::SetSSLCertStorePassword(std::string_view value) {
  WipeSecret(m_settings.sslCertStorePassword);
  m_settings.sslCertStorePassword = value;
}

// The default port is applied only while the port is 0, so a port set explicitly survives type
// changes. Example: port 0 with SOCKS5 gives 1080, and switching to tunnel then keeps 1080. Kind
// none always resets the port to 0.
void FormPostClient::SetFirewallType(int value) {
  m_settings.firewallType = value;
  if (value == kFirewallNone) {
    m_settings.firewallPort = 0;
  } else if (m_settings.firewallPort == 0) {
    m_settings.firewallPort = value == kFirewallTunnel ? 80 : 1080;
  }
}

// kProxySslTunnel also makes the firewall a tunnel, and any other value turns the firewall off.
// Choosing "always" therefore clears a configured SOCKS firewall.
void FormPostClient::SetProxySSL(int value) {
  m_settings.proxySsl = value;
  SetFirewallType(value == kProxySslTunnel ? kFirewallTunnel : kFirewallNone);
}

// An empty text or an IPv4 literal is stored as given. A name is resolved now and its first IPv4
// address is stored, so reading FirewallHost back gives the address. A name that does not resolve
// fails with 11001 and leaves the host unchanged.
int FormPostClient::SetFirewallHost(std::string_view value) {
  const std::string text(value);
  if (text.empty() || IsDottedIpv4(text)) {
    m_settings.firewallHost = text;
    return kOk;
  }
  std::string address = ResolveFirstAddress(text);
  if (address.empty()) return FailWith(11001, SocketErrorDescription(11001));
  m_settings.firewallHost = std::move(address);
  return kOk;
}

void FormPostClient::SetFirewallAutoDetect(bool value) {
  m_settings.firewallAutoDetect = value;
  m_settings.firewallHost.clear();
  m_settings.firewallPort = 0;
  if (!value) return;
  // The system's proxy settings on Linux live in the environment: a socks URL in ALL_PROXY names a firewall.
  const char* all = std::getenv("ALL_PROXY");
  if (all == nullptr || all[0] == '\0') all = std::getenv("all_proxy");
  if (all == nullptr || all[0] == '\0') return;
  CURLU* url = curl_url();
  if (url == nullptr) return;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  // CURLU_NON_SUPPORT_SCHEME lets the parser accept schemes libcurl cannot connect with, such as
  // any socks variant. Parts never fetched stay null, which curl_free accepts.
  if (curl_url_set(url, CURLUPART_URL, all, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    const std::string_view s(scheme);
    if (s.rfind("socks", 0) == 0) {
      const bool haveHost = SetFirewallHost(host) == kOk && !m_settings.firewallHost.empty();
      if (haveHost) {
        m_settings.firewallType = s.rfind("socks4", 0) == 0 ? kFirewallSocks4 : kFirewallSocks5;
        m_settings.firewallPort = curl_url_get(url, CURLUPART_PORT, &port, 0) == CURLUE_OK
                                      ? std::atoi(port)
                                      : 1080;
      }
    }
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(url);
}

// Each name is either read into `result` or written through one of the helper lambdas. Secrets can
// be written but never read. Names not matched here go to Component::HandleConfig. Only
// FirewallHost and FollowRedirects can fail a write.
int FormPostClient::HandleConfig(const ConfigSetting& setting, std::string& result) {
  const bool read = setting.read;
  const std::string& v = setting.value;
  auto text = [&](const std::string& current, auto store) {
    if (read) result = current;
    else store(v);
    return kOk;
  };
  auto integer = [&](std::int64_t current, auto store) {
    if (read) result = std::to_string(current);
    else store(v);
    return kOk;
  };
  auto secret = [&](auto store) {  // passwords are set here but never read back
    if (!read) store(v);
    return kOk;
  };
  auto flag = [&](bool current, auto store) {
    if (read) result = BoolTrueFalse(current);
    else store(ConfigBool(v));
    return kOk;
  };
  ConnectionSettings& s = m_settings;
  if (setting.Is("Timeout")) return integer(s.timeoutSeconds, [&](auto& x) { s.timeoutSeconds = ConfigInt(x); });
  if (setting.Is("ProxyServer")) return text(s.proxyServer, [&](auto& x) { s.proxyServer = x; });
  if (setting.Is("ProxyPort")) return integer(s.proxyPort, [&](auto& x) { s.proxyPort = ConfigInt(x); });
  if (setting.Is("ProxyUser")) return text(s.proxyUser, [&](auto& x) { s.proxyUser = x; });
  if (setting.Is("ProxyPassword")) return secret([&](auto& x) { SetProxyPassword(x); });
  if (setting.Is("ProxyAuthScheme")) {
    return integer(s.proxyAuthScheme, [&](auto& x) { s.proxyAuthScheme = ConfigInt(x); });
  }
  if (setting.Is("ProxyAutoDetect")) return flag(s.proxyAutoDetect, [&](bool x) { s.proxyAutoDetect = x; });
  // ProxySSL and FirewallType are written through their setters, so the port and firewall side
  // rules apply; the plain fields are assigned directly.
  if (setting.Is("ProxySSL")) return integer(s.proxySsl, [&](auto& x) { SetProxySSL(ConfigInt(x)); });
  if (setting.Is("FirewallType")) return integer(s.firewallType, [&](auto& x) { SetFirewallType(ConfigInt(x)); });
  if (setting.Is("FirewallHost")) {
    if (read) result = s.firewallHost;
    return read ? kOk : SetFirewallHost(v);
  }
  if (setting.Is("FirewallPort")) return integer(s.firewallPort, [&](auto& x) { s.firewallPort = ConfigInt(x); });
  if (setting.Is("FirewallUser")) return text(s.firewallUser, [&](auto& x) { s.firewallUser = x; });
  if (setting.Is("FirewallPassword")) return secret([&](auto& x) { SetFirewallPassword(x); });
  if (setting.Is("FirewallAutoDetect")) {
    return flag(s.firewallAutoDetect, [&](bool x) { SetFirewallAutoDetect(x); });
  }
  if (setting.Is("SSLCertStore")) return text(s.sslCertStore, [&](auto& x) { s.sslCertStore = x; });
  if (setting.Is("SSLCertStorePassword")) return secret([&](auto& x) { SetSSLCertStorePassword(x); });
  if (setting.Is("SSLCertStoreType")) {
    return integer(s.sslCertStoreType, [&](auto& x) { s.sslCertStoreType = ConfigInt(x); });
  }
  if (setting.Is("SSLCertSubject")) return text(s.sslCertSubject, [&](auto& x) { s.sslCertSubject = x; });
  if (setting.Is("UserAgent")) return text(s.userAgent, [&](auto& x) { s.userAgent = x; });
  if (setting.Is("TransferredDataLimit")) {
    return integer(s.transferLimit, [&](auto& x) { s.transferLimit = ConfigInt64(x); });
  }
  // StatusLine and TransferredHeaders return the client's stored copies; writes to them are
  // accepted and ignored.
  if (setting.Is("StatusLine")) return text(m_statusLine, [](auto&) {});
  if (setting.Is("TransferredHeaders")) return text(m_answerHeaders, [](auto&) {});
  // Reading always gives 0. Writing 0 is accepted and any other value fails, because
  // CURLOPT_FOLLOWLOCATION is always off.
  if (setting.Is("FollowRedirects")) {
    if (read) {
      result = "0";
      return kOk;
    }
    return ConfigInt(v) == 0 ? kOk : FailWith(kErrRedirectSetting, "Redirects are not followed.");
  }
  return Component::HandleConfig(setting, result);
}

}  // namespace gantry
