// libcurl options of one transfer and the mapping of libcurl's failures to the client's codes.
#include <curl/curl.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "FormPostClientTransfer.h"
#include "gantry/FormPostClient.h"
#include "gantry/SocketErrors.h"

namespace gantry {

// A client error code paired with the text reported for it. MapCurlFailure builds one from a
// failed transfer.
struct CurlFailure {
  int code;
  std::string text;
};

namespace {

// libcurl's write callback. `user` is the Transfer registered through CURLOPT_WRITEDATA in
// ApplyTransferOptions. Each chunk is appended only while the total stays within `cap`. Returning
// anything but `bytes` makes libcurl abort the transfer, and the flag set here records the reason.
// Example: cap 1000, 900 bytes held, a 200-byte chunk gives 1100 > 1000, so tooLarge is set and 0
// is returned. No exception may cross into libcurl's C code, so a failed append becomes
// outOfMemory.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* transfer = static_cast<FormPostClient::Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer->answer.size() + bytes > transfer->cap) {
    transfer->tooLarge = true;
    return 0;  // stops the transfer
  }
  try {
    transfer->answer.append(data, bytes);
  } catch (...) {
    transfer->outOfMemory = true;
    return 0;
  }
  return bytes;
}

// libcurl's header callback, called once per header line, including the status line and the blank
// line that ends the headers. Line endings are trimmed, so the blank line becomes empty and is not
// stored. Each stored line gets one CRLF again.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* transfer = static_cast<FormPostClient::Transfer*>(user);
  const std::size_t bytes = size * count;
  try {
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // rfind with position 0 is a starts-with test. The reset keeps only the final answer's status
    // and headers when an interim answer such as 100 Continue came first.
    if (line.rfind("HTTP/", 0) == 0) {  // a new answer (after an interim one) starts over
      transfer->statusLine.assign(line);
      transfer->answerHeaders.clear();
    }
    if (!line.empty()) {
      transfer->answerHeaders.append(line);
      transfer->answerHeaders.append("\r\n");
    }
  } catch (...) {
    transfer->outOfMemory = true;
    return 0;
  }
  return bytes;
}

// Sets one option; false when libcurl refuses it.
template <typename T>
bool Set(CURL* easy, CURLoption option, T value) {
  // curl_easy_setopt is variadic and `T` passes through unchanged. Callers must therefore give the
  // exact type each option expects, which is why the calls use 1L and casts to long or curl_off_t.
  return curl_easy_setopt(easy, option, value) == CURLE_OK;
}

// Maps the client's scheme constants onto libcurl's auth bits. Any other value, unknown ones
// included, gives CURLAUTH_ANY, which lets libcurl pick among the schemes the proxy offers.
long CurlAuth(int scheme) {
  switch (scheme) {
    case kAuthBasic: return CURLAUTH_BASIC;
    case kAuthDigest: return CURLAUTH_DIGEST;
    case kAuthNtlm: return CURLAUTH_NTLM;
    case kAuthNegotiate: return CURLAUTH_NEGOTIATE;
    default: return static_cast<long>(CURLAUTH_ANY);
  }
}

// Percent-encodes text for use as user information in a proxy URL. Without it, a ':' or '@' in a
// name or password would split the URL in the wrong place. libcurl allocates the result, so it is
// copied and then freed with curl_free. A null result is thrown as bad_alloc, which
// ApplyTransferOptions catches around ApplyProxy.
std::string Escaped(CURL* easy, const std::string& text) {
  char* escaped = curl_easy_escape(easy, text.c_str(), static_cast<int>(text.size()));
  if (escaped == nullptr) throw std::bad_alloc();
  std::string result(escaped);
  curl_free(escaped);
  return result;
}

// A firewall (SOCKS or tunnelling HTTP proxy) and the HTTP proxy. With no proxy configured and auto-detection
// off, the environment's proxies are not used either.
bool ApplyProxy(CURL* easy, const ConnectionSettings& s) {
  // A firewall type without a host counts as no firewall at all.
  const bool firewall = s.firewallType != kFirewallNone && !s.firewallHost.empty();
  const bool socks = s.firewallType == kFirewallSocks4 || s.firewallType == kFirewallSocks5;
  const std::string firewallAddress = s.firewallHost + ":" + std::to_string(s.firewallPort);
  bool ok = true;
  // With a proxy server, tunnelling is forced so the request travels through the proxy by CONNECT.
  // The proxy's credentials are set only when both a scheme and a user are given; the password may
  // be empty.
  if (!s.proxyServer.empty()) {
    const std::string scheme = s.proxySsl == kProxySslAlways ? "https://" : "http://";
    ok = ok && Set(easy, CURLOPT_PROXY, (scheme + s.proxyServer).c_str());
    ok = ok && Set(easy, CURLOPT_PROXYPORT, static_cast<long>(s.proxyPort));
    ok = ok && Set(easy, CURLOPT_HTTPPROXYTUNNEL, 1L);
    if (s.proxyAuthScheme != kAuthNone && !s.proxyUser.empty()) {
      ok = ok && Set(easy, CURLOPT_PROXYUSERNAME, s.proxyUser.c_str());
      ok = ok && Set(easy, CURLOPT_PROXYPASSWORD, s.proxyPassword.c_str());
      ok = ok && Set(easy, CURLOPT_PROXYAUTH, CurlAuth(s.proxyAuthScheme));
    }
    if (firewall && socks) {  // the SOCKS firewall carries the connection to the proxy
      std::string pre = s.firewallType == kFirewallSocks4 ? "socks4://" : "socks5://";
      if (!s.firewallUser.empty()) {
        pre += Escaped(easy, s.firewallUser) + ":" + Escaped(easy, s.firewallPassword) + "@";
      }
      ok = ok && Set(easy, CURLOPT_PRE_PROXY, (pre + firewallAddress).c_str());
    }
    return ok;
  }
  // Without a proxy server, the firewall itself becomes the proxy. A SOCKS type selects the SOCKS
  // protocol, and any other type is an HTTP proxy reached by CONNECT. Here the credentials pass
  // through their own options, so they are not escaped.
  if (firewall) {
    const long type = s.firewallType == kFirewallSocks4   ? static_cast<long>(CURLPROXY_SOCKS4)
                      : s.firewallType == kFirewallSocks5 ? static_cast<long>(CURLPROXY_SOCKS5)
                                                          : static_cast<long>(CURLPROXY_HTTP);
    ok = ok && Set(easy, CURLOPT_PROXY, firewallAddress.c_str());
    ok = ok && Set(easy, CURLOPT_PROXYTYPE, type);
    if (!socks) ok = ok && Set(easy, CURLOPT_HTTPPROXYTUNNEL, 1L);
    if (!s.firewallUser.empty()) {
      ok = ok && Set(easy, CURLOPT_PROXYUSERNAME, s.firewallUser.c_str());
      ok = ok && Set(easy, CURLOPT_PROXYPASSWORD, s.firewallPassword.c_str());
    }
    return ok;
  }
  if (!s.proxyAutoDetect) return Set(easy, CURLOPT_PROXY, "");
  return true;  // libcurl takes https_proxy / no_proxy from the environment
}

// A client certificate is sent only when a subject is set; the store type says what SSLCertStore holds.
bool ApplyClientCertificate(CURL* easy, const ConnectionSettings& s, std::string& error) {
  // Without a subject nothing is set, so a configured store and password are ignored.
  if (s.sslCertSubject.empty()) return true;
  const std::string& store = s.sslCertStore;
  // CURL_BLOB_COPY makes libcurl copy the bytes when the option is set, so `blob` need not outlive
  // this function. The const_cast only satisfies curl_blob's non-const field.
  curl_blob blob{const_cast<char*>(store.data()), store.size(), CURL_BLOB_COPY};
  bool ok = true;
  switch (s.sslCertStoreType) {
    case kCertStorePfxFile:
      ok = Set(easy, CURLOPT_SSLCERT, store.c_str()) && Set(easy, CURLOPT_SSLCERTTYPE, "P12");
      break;
    case kCertStorePfxBlob:
      ok = Set(easy, CURLOPT_SSLCERT_BLOB, &blob) && Set(easy, CURLOPT_SSLCERTTYPE, "P12");
      break;
    // Both PEM cases give the same file or blob as certificate and key, so the store must hold
    // both.
    case kCertStorePemKeyFile:
      ok = Set(easy, CURLOPT_SSLCERT, store.c_str()) && Set(easy, CURLOPT_SSLKEY, store.c_str()) &&
           Set(easy, CURLOPT_SSLCERTTYPE, "PEM");
      break;
    case kCertStorePemKeyBlob:
      ok = Set(easy, CURLOPT_SSLCERT_BLOB, &blob) && Set(easy, CURLOPT_SSLKEY_BLOB, &blob) &&
           Set(easy, CURLOPT_SSLCERTTYPE, "PEM");
      break;
    default:
      error = "Client certificate store type " + std::to_string(s.sslCertStoreType) +
              " is not available on this system.";
      return false;
  }
  // The key password is applied only after the type's options were accepted; an empty password
  // sets none.
  if (ok && !s.sslCertStorePassword.empty()) ok = Set(easy, CURLOPT_KEYPASSWD, s.sslCertStorePassword.c_str());
  if (!ok) error = "Client certificate settings were refused by the connection layer.";
  return ok;
}

// Translates the system error number into the socket layer's numbering that SocketErrorDescription
// describes. Any other value, 0 included, returns `fallback`, which each caller chooses to suit
// the libcurl result.
int SocketCodeFromErrno(long osErrno, int fallback) {
  switch (osErrno) {
    case ECONNREFUSED: return 10061;
    case ETIMEDOUT: return 10060;
    case ENETUNREACH: return 10051;
    case EHOSTUNREACH: return 10065;
    case ENETDOWN: return 10050;
    case EHOSTDOWN: return 10064;
    // A write to a connection the peer has reset gives EPIPE here; the socket layer numbers both as a reset.
    case ECONNRESET:
    case EPIPE: return 10054;
    case ECONNABORTED: return 10053;
    case EADDRNOTAVAIL: return 10049;
    case EADDRINUSE: return 10048;
    case EACCES: return 10013;
    case ENOBUFS: return 10055;
    default: return fallback;
  }
}

CurlFailure SocketFailure(int code) { return {code, std::string(SocketErrorDescription(code))}; }

// Prefers the transfer's error buffer, which libcurl fills with specifics, and falls back to the
// generic text for the code when the buffer is null or empty.
std::string Detail(const char* errorBuffer, CURLcode result) {
  return (errorBuffer != nullptr && errorBuffer[0] != '\0') ? std::string(errorBuffer)
                                                            : std::string(curl_easy_strerror(result));
}

}  // namespace

// Configures `easy` for one HTTPS form POST built from `t`. libcurl keeps pointers into `t` (URL,
// body, header list, error buffer and `t` itself), so `t` must outlive the transfer. The result is
// kOk, or kErrTransfer, kErrProxy, kErrOutOfMemory or kErrClientCertificate with `error` set.
// Setting stops at the first refused option.
int ApplyTransferOptions(CURL* easy, FormPostClient::Transfer& t, std::string& error) {
  const ConnectionSettings& s = t.settings;
  // The empty "Expect:" header stops libcurl from sending Expect: 100-continue with the POST body.
  // If the first append fails, the list stays null and `ok` is false below.
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  if (headers != nullptr) headers = curl_slist_append(headers, "Expect:");
  // `t` owns the list from here and frees it with the transfer; it must live as long as libcurl
  // uses CURLOPT_HTTPHEADER.
  t.headers.reset(headers);
  // The limit can only lower the cap. Example: a limit of 5000 gives cap 5000, while 0, a negative
  // value or one at or above kMaxAnswerBytes keeps the default.
  if (s.transferLimit > 0 && static_cast<std::uint64_t>(s.transferLimit) < kMaxAnswerBytes) {
    t.cap = static_cast<std::size_t>(s.transferLimit);
  }
  bool ok = t.headers != nullptr;
  // The error buffer is registered first, so any later failure of the transfer has text for
  // Detail.
  ok = ok && Set(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
  ok = ok && Set(easy, CURLOPT_URL, t.url.c_str());
  // Only https URLs are accepted and redirects are not followed; other schemes fail as
  // CURLE_UNSUPPORTED_PROTOCOL.
  ok = ok && Set(easy, CURLOPT_PROTOCOLS_STR, "https");
  ok = ok && Set(easy, CURLOPT_FOLLOWLOCATION, 0L);
  ok = ok && Set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // A value of 2 requires the certificate to match the host name, both for the server and for an
  // HTTPS proxy.
  ok = ok && Set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  ok = ok && Set(easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  ok = ok && Set(easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  // A non-empty SSL_CERT_FILE replaces the CA bundle for both server and proxy verification.
  if (const char* caFile = std::getenv("SSL_CERT_FILE"); caFile != nullptr && caFile[0] != '\0') {
    ok = ok && Set(easy, CURLOPT_CAINFO, caFile) && Set(easy, CURLOPT_PROXY_CAINFO, caFile);
  }
  // Keeps libcurl from using signals, such as for resolver timeouts, which would disturb a
  // multi-threaded host.
  ok = ok && Set(easy, CURLOPT_NOSIGNAL, 1L);
  ok = ok && Set(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  ok = ok && Set(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  // libcurl collects the server's certificate chain, which can be read after the transfer through
  // CURLINFO_CERTINFO.
  ok = ok && Set(easy, CURLOPT_CERTINFO, 1L);
  ok = ok && Set(easy, CURLOPT_POST, 1L);
  // The body length is given explicitly, so libcurl does not measure the body with strlen.
  ok = ok && Set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
  ok = ok && Set(easy, CURLOPT_POSTFIELDS, t.body.c_str());
  ok = ok && Set(easy, CURLOPT_HTTPHEADER, t.headers.get());
  // Lets libcurl refuse an answer whose announced Content-Length exceeds the cap; OnBody enforces
  // the cap on answers without a length.
  ok = ok && Set(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap));
  ok = ok && Set(easy, CURLOPT_WRITEFUNCTION, &OnBody) && Set(easy, CURLOPT_WRITEDATA, &t);
  ok = ok && Set(easy, CURLOPT_HEADERFUNCTION, &OnHeader) && Set(easy, CURLOPT_HEADERDATA, &t);
  ok = ok && Set(easy, CURLOPT_USERAGENT, s.userAgent.empty() ? "GantryPostal/1.0" : s.userAgent.c_str());
  // Credentials from the URL are sent with Basic authentication only.
  if (ok && !t.user.empty()) {
    ok = Set(easy, CURLOPT_USERNAME, t.user.c_str()) && Set(easy, CURLOPT_PASSWORD, t.password.c_str()) &&
         Set(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  }
  if (!ok) {
    error = "The connection layer refused a request option.";
    return kErrTransfer;
  }
  // ApplyProxy can throw bad_alloc from Escaped or from string building.
  try {
    if (!ApplyProxy(easy, s)) {
      error = "The connection layer refused the proxy settings.";
      return kErrProxy;
    }
  } catch (const std::bad_alloc&) {
    error = "Out of memory.";
    return kErrOutOfMemory;
  }
  return ApplyClientCertificate(easy, s, error) ? kOk : kErrClientCertificate;
}

// Turns a failed result into a client code and text. Resolve, connect, timeout and send or receive
// failures with an error number become socket-layer codes; the rest become the client's own codes.
// `osErrno` is the system error number the caller passes in.
CurlFailure MapCurlFailure(CURLcode result, long osErrno, const char* errorBuffer) {
  switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return SocketFailure(11001);
    case CURLE_COULDNT_CONNECT:
      // The error number refines the code. Example: ETIMEDOUT gives 10060, and an unknown number
      // gives 10061.
      return SocketFailure(SocketCodeFromErrno(osErrno, 10061));
    case CURLE_OPERATION_TIMEDOUT:
      return SocketFailure(10060);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      // With an error number, the socket code defaults to 10054. Without one, the failure is
      // reported as a closed connection with libcurl's detail.
      if (osErrno != 0) return SocketFailure(SocketCodeFromErrno(osErrno, 10054));
      return {kErrConnectionClosed, "The connection failed: " + Detail(errorBuffer, result)};
    case CURLE_GOT_NOTHING:
    // CURLE_PARTIAL_FILE means fewer bytes arrived than the answer announced.
    case CURLE_PARTIAL_FILE:
      return {kErrConnectionClosed, "The server closed the connection before the whole answer arrived."};
    case CURLE_SSL_CONNECT_ERROR:
      return {kErrTlsHandshake, "TLS handshake failed: " + Detail(errorBuffer, result)};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return {kErrCertificateRejected,
              "The server's certificate was not accepted: " + Detail(errorBuffer, result)};
    case CURLE_SSL_CACERT_BADFILE:
      return {kErrCaFile, "The CA certificate file cannot be read."};
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
      return {kErrClientCertificate, "The client certificate cannot be used: " + Detail(errorBuffer, result)};
    case CURLE_UNSUPPORTED_PROTOCOL:
    // This includes any non-https URL, because CURLOPT_PROTOCOLS_STR allows only https.
    case CURLE_URL_MALFORMAT:
      return {kErrBadUrl, "Invalid URL."};
    case CURLE_OUT_OF_MEMORY:
      return {kErrOutOfMemory, "Out of memory."};
    case CURLE_PROXY:
      return {kErrProxy, "Proxy failure: " + Detail(errorBuffer, result)};
    // This includes the write error libcurl reports when OnBody or OnHeader returns 0; the
    // Transfer's tooLarge and outOfMemory flags tell which.
    default:
      return {kErrTransfer, "The request failed: " + Detail(errorBuffer, result)};
  }
}

}  // namespace gantry
