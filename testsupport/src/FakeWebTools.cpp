#include "testsupport/FakeWebTools.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testsupport/TestCertificates.h"

#ifndef GANTRY_FIXTURES_DIR
// When the build names no fixtures folder, fixture paths become "/" followed by the name.
#define GANTRY_FIXTURES_DIR ""
#endif

namespace gantry::testsupport {

namespace {

// Sixteen MiB and one byte: the body size the two oversize faults send.
constexpr std::size_t kOversizedBytes = std::size_t{16} * 1024 * 1024 + 1;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a form body on '&' and then on the first '=', decoding both sides. A pair without '='
// gets an empty value. "a=1&&b=2" keeps an empty pair between the two fields, but a trailing '&'
// adds nothing.
std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view body) {
  std::vector<std::pair<std::string, std::string>> fields;
  while (!body.empty()) {
    const auto amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    const auto eq = pair.find('=');
    fields.emplace_back(FormDecode(pair.substr(0, eq)),
                        eq == std::string_view::npos ? std::string() : FormDecode(pair.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return fields;
}

// Loads PEM texts into the TLS context: one certificate and its key.
bool UseCertificate(SSL_CTX& ctx, const CertifiedKey& certified) {
  // The memory BIOs read the PEM strings in place, without copying them.
  BIO* certBio = BIO_new_mem_buf(certified.certificatePem.data(), static_cast<int>(certified.certificatePem.size()));
  BIO* keyBio = BIO_new_mem_buf(certified.privateKeyPem.data(), static_cast<int>(certified.privateKeyPem.size()));
  X509* cert = certBio != nullptr ? PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr) : nullptr;
  EVP_PKEY* key = keyBio != nullptr ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
  const bool ok = cert != nullptr && key != nullptr && SSL_CTX_use_certificate(&ctx, cert) == 1 &&
                  SSL_CTX_use_PrivateKey(&ctx, key) == 1;
  // The context keeps its own references to the certificate and key, so these copies are freed
  // here. The OpenSSL free functions accept null.
  X509_free(cert);
  EVP_PKEY_free(key);
  BIO_free(certBio);
  BIO_free(keyBio);
  return ok;
}

// The fake's end of the connection from the client's port `peerPort` to the fake's port `port`; -1 when none.
int ServerSocketOf(int port, int peerPort) {
  // The content provider is given no socket, so it searches every descriptor from 3 up. The search
  // is bounded by the open-file limit and by 65536.
  const int limit = static_cast<int>(sysconf(_SC_OPEN_MAX));
  for (int fd = 3; fd < limit && fd < 65536; ++fd) {
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    // Only IPv4 sockets are considered. Listening sockets fail getpeername and are skipped.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 || local.sin_family != AF_INET) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
    if (ntohs(local.sin_port) == port && ntohs(peer.sin_port) == peerPort) return fd;
  }
  return -1;
}

// Resets the connection on `fd` at once: closing it with a zero linger time sends RST in place of FIN. The
// descriptor number is kept (it now reads /dev/null), because the server still holds it and closes it later.
void ResetConnection(int fd) {
  const linger abort{1, 0};
  (void)setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  // dup2 closes the socket under fd and puts /dev/null in the same slot in one step. The server's
  // later close of fd then closes the placeholder, not an unrelated descriptor opened meanwhile
  // under that number.
  const int placeholder = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (placeholder < 0) return;
  (void)dup2(placeholder, fd);
  (void)close(placeholder);
}

}  // namespace

// '+' becomes a space and %XX becomes its byte. A '%' without two hex digits after it is kept as
// written, so "a%2Bb+c" gives "a+b c" while "50%" stays "50%".
std::string FormDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Returns the first field with that name, or an empty string when there is none. A field that is
// present with an empty value looks the same.
std::string RecordedRequest::Field(std::string_view name) const {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return {};
}

// A canned answer. A request matches when its API field equals api and its XML field contains
// every text in xmlContains; an empty list matches any XML.
struct Route {
  std::string api;
  std::vector<std::string> xmlContains;  // all of them
  std::string body;
  FakeWebTools::AnswerMaker make;  // when set, makes the body from the request's XML

  [[nodiscard]] bool Matches(const std::string& requestApi, const std::string& xml) const {
    return api == requestApi && std::all_of(xmlContains.begin(), xmlContains.end(), [&xml](const std::string& text) {
             return xml.find(text) != std::string::npos;
           });
  }
};

namespace {
// The service's production and test paths take the same requests.
bool IsServicePath(const std::string& path) { return path == "/ShippingAPI.dll" || path == "/ShippingAPITest.dll"; }
}  // namespace

// State shared between the test thread and the server's handler threads. The fields from mutex
// down are guarded by it; those above are set during construction.
struct FakeWebTools::Impl {
  Options options;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread listener;
  // Set by the listener thread when listen_after_bind returns, and read by the constructor's wait
  // loop.
  std::atomic<bool> listenerEnded{false};
  int port = 0;

  mutable std::mutex mutex;
  // Lets the destructor end stalls and answer delays early by setting stopping.
  std::condition_variable stopped;
  bool stopping = false;
  std::vector<Route> routes;
  Fault fault = Fault::None;
  EchoSpelling echoSpelling = EchoSpelling::AsReceived;
  EchoOf echoOf = EchoOf::PostedValues;
  std::chrono::milliseconds stall{5000};
  std::chrono::milliseconds answerDelay{0};
  std::vector<RecordedRequest> requests;
  // A connection is keyed by the peer's address and port.
  std::map<std::string, std::uint64_t> connections;  // "address:port" -> id
  std::size_t handshakes = 0;

  void Handle(const httplib::Request& request, httplib::Response& response);
  void Record(const httplib::Request& request, RecordedRequest& record);
  void Misbehave(Fault current, const httplib::Request& request, httplib::Response& response);
  std::string Echo(const httplib::Request& request);
};

// Copies the echo settings and drops the lock before parsing, so spelling a large body does not
// hold up other handlers. Each field comes back as name=value, with only the value spelled. Under
// ParsedDocument the XML value's references are resolved first.
std::string FakeWebTools::Impl::Echo(const httplib::Request& request) {
  std::unique_lock lock(mutex);
  const EchoSpelling spelling = echoSpelling;
  const EchoOf of = echoOf;
  lock.unlock();
  if (spelling == EchoSpelling::AsReceived) return request.body;
  std::string shown;
  for (const auto& [name, value] : ParseForm(request.body)) {
    if (!shown.empty()) shown += '&';
    shown += name + "=" + Spell(of == EchoOf::ParsedDocument && name == "XML" ? ResolveReferences(value) : value,
                                spelling);
  }
  return shown;
}

void FakeWebTools::Impl::Record(const httplib::Request& request, RecordedRequest& record) {
  record.method = request.method;
  record.path = request.path;
  record.contentType = request.get_header_value("Content-Type");
  record.authorization = request.get_header_value("Authorization");
  record.body = request.body;
  record.fields = ParseForm(request.body);
  const std::string peer = request.remote_addr + ":" + std::to_string(request.remote_port);
  std::lock_guard lock(mutex);
  // emplace keeps the existing id for a peer already seen. A new peer gets the count plus one, so
  // ids run 1, 2, 3 until the records are cleared.
  const auto [it, added] = connections.emplace(peer, connections.size() + 1);
  record.connectionId = it->second;
  // The record is stored even when a fault or a 404 follows.
  requests.push_back(record);
}

void FakeWebTools::Impl::Misbehave(Fault current, const httplib::Request& request, httplib::Response& response) {
  switch (current) {
    case Fault::Stall: {
      std::unique_lock lock(mutex);
      // Holds the answer until the stall time passes or the fake is being destroyed, whichever
      // comes first.
      stopped.wait_for(lock, stall, [this] { return stopping; });
      response.set_content("<Late/>", "text/xml");
      break;
    }
    case Fault::CloseMidAnswer: {
      // The header declares 2000 bytes, but only 1000 are written. The next call returns false, so
      // the client receives a body cut short.
      auto body = std::make_shared<std::string>(2000, 'x');
      response.set_content_provider(body->size(), "text/xml",
                                    [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset > 0) return false;  // half is sent, then the line drops
                                      sink.write(body->data(), body->size() / 2);
                                      return true;
                                    });
      break;
    }
    case Fault::ResetMidAnswer: {
      auto body = std::make_shared<std::string>(2000, 'x');
      // The fake's own port and the client's port are captured so the provider can find the
      // socket.
      const int ports[2] = {port, request.remote_port};
      response.set_content_provider(body->size(), "text/xml",
                                    [body, ports](std::size_t, std::size_t, httplib::DataSink& sink) {
                                      // Half the body goes out, then the socket is reset, so the
                                      // client sees a reset in the middle of the body.
                                      sink.write(body->data(), body->size() / 2);
                                      if (const int fd = ServerSocketOf(ports[0], ports[1]); fd >= 0) {
                                        ResetConnection(fd);
                                      }
                                      return false;
                                    });
      break;
    }
    case Fault::Status500:
      response.status = 500;
      response.set_content("<html><body>Internal Server Error</body></html>", "text/html");
      break;
    // Shows the posted form back inside the error page, spelled as SetEcho last chose.
    case Fault::EchoForm:
      response.status = 400;
      response.set_content("<html><body><p>Bad request:</p><pre>" + Echo(request) + "</pre></body></html>",
                           "text/html");
      break;
    case Fault::NonXml:
      response.set_content("Service temporarily unavailable, please try later.", "text/plain");
      break;
    case Fault::Oversized:
    case Fault::OversizedChunked: {
      auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
      // Writes 64 KiB pieces, with the last one cut to fit. For 16 MiB plus one byte that is 256
      // full pieces and then a single byte; the next call signals done.
      auto provider = [chunk](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= kOversizedBytes) {
          sink.done();
          return true;
        }
        return sink.write(chunk->data(), std::min(chunk->size(), kOversizedBytes - offset));
      };
      // Oversized declares the full length up front. OversizedChunked sends no length, so the
      // client learns the size only while reading.
      if (current == Fault::Oversized) {
        response.set_content_provider(kOversizedBytes, "text/xml",
                                      [provider](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                        return provider(offset, sink);
                                      });
      } else {
        response.set_chunked_content_provider("text/xml", provider);
      }
      break;
    }
    case Fault::None:
      break;
  }
}

// Records first, so faulted and unknown-path requests still count. The fault is read once under
// the lock, so a SetFault call during the request cannot mix two behaviours.
void FakeWebTools::Impl::Handle(const httplib::Request& request, httplib::Response& response) {
  RecordedRequest record;
  Record(request, record);
  Fault current;
  {
    std::lock_guard lock(mutex);
    current = fault;
  }
  if (current != Fault::None) {
    Misbehave(current, request, response);
    return;
  }
  if (!IsServicePath(request.path)) {
    response.status = 404;
    response.set_content("Not found", "text/plain");
    return;
  }
  const std::string api = record.Field("API");
  const std::string xml = record.Field("XML");
  std::unique_lock lock(mutex);
  // wait_for releases the mutex while waiting, so tests can still change settings during the
  // delay. The route search below then runs under the lock.
  if (answerDelay.count() > 0) stopped.wait_for(lock, answerDelay, [this] { return stopping; });
  // Routes are searched newest first, so a later answer for the same API and XML overrides an
  // earlier one.
  for (auto route = routes.rbegin(); route != routes.rend(); ++route) {
    if (route->Matches(api, xml)) {
      response.set_content(route->make ? route->make(xml) : route->body, "text/xml");
      return;
    }
  }
  // With no matching route the answer is an XML error document that names the requested API.
  response.set_content("<?xml version=\"1.0\"?><Error><Number>80040B1A</Number><Description>API " + api +
                           " has no answer in the fake service.</Description></Error>",
                       "text/xml");
}

FakeWebTools::FakeWebTools() : FakeWebTools(Options{}) {}

FakeWebTools::FakeWebTools(Options options) : m_impl(std::make_unique<Impl>()) {
  Impl& impl = *m_impl;
  impl.options = std::move(options);
  if (impl.options.fixturesDir.empty()) impl.options.fixturesDir = GANTRY_FIXTURES_DIR;
  const TestCertificates& certificates = TestCertificates::Instance();
  const CertifiedKey& certified =
      impl.options.otherHostCertificate ? certificates.OtherHostServer() : certificates.LoopbackServer();
  // Runs while the SSLServer is being built. It stores impl in the context so the info callback,
  // which cannot capture, can find it.
  impl.server = std::make_unique<httplib::SSLServer>([&certified, &impl](SSL_CTX& ctx) {
    SSL_CTX_set_app_data(&ctx, &impl);
    SSL_CTX_set_info_callback(&ctx, [](const SSL* ssl, int where, int) {
      // Counts each handshake start, so tests can tell how many TLS handshakes their connections
      // took.
      if ((where & SSL_CB_HANDSHAKE_START) == 0) return;
      auto* owner = static_cast<Impl*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
      std::lock_guard lock(owner->mutex);
      ++owner->handshakes;
    });
    return UseCertificate(ctx, certified);
  });
  if (!impl.server->is_valid()) throw std::runtime_error("fake web tools: TLS setup failed");
  impl.server->set_tcp_nodelay(true);  // answers go out at once, as a real server's do
  // A high keep-alive count and a five-second idle timeout let one connection carry many requests,
  // which ConnectionCount then shows.
  impl.server->set_keep_alive_max_count(100000);
  impl.server->set_keep_alive_timeout(5);
  impl.server->set_payload_max_length(4 * 1024 * 1024);
  auto handler = [&impl](const httplib::Request& request, httplib::Response& response) {
    impl.Handle(request, response);
  };
  // The body is read here rather than by the server, which refuses a form body past 8 KiB: a request of the most
  // packages the controls send is longer.
  impl.server->Post(".*", [&impl](const httplib::Request& request, httplib::Response& response,
                                  const httplib::ContentReader& content) {
    httplib::Request withBody = request;
    content([&withBody](const char* data, std::size_t length) {
      withBody.body.append(data, length);
      return true;
    });
    impl.Handle(withBody, response);
  });
  // GET requests have no body to read and go straight to Handle.
  impl.server->Get(".*", handler);
  if (impl.options.port > 0) {
    if (!impl.server->bind_to_port("127.0.0.1", impl.options.port)) {
      throw std::runtime_error("fake web tools: cannot bind the port");
    }
    impl.port = impl.options.port;
  } else {
    impl.port = impl.server->bind_to_any_port("127.0.0.1");
  }
  if (impl.port <= 0) throw std::runtime_error("fake web tools: cannot bind a port");
  impl.listener = std::thread([&impl] {
    (void)impl.server->listen_after_bind();
    impl.listenerEnded = true;
  });
  // stop() does nothing before the accept loop runs, so the destructor's join would wait for ever: wait until it
  // runs, or until it has already ended (a failed accept), which the loop's own flag alone would not show.
  while (!impl.server->is_running() && !impl.listenerEnded) std::this_thread::yield();
  // Only a loop that ended without ever running counts as a failure. The thread is joined before
  // throwing, because destroying a joinable std::thread calls std::terminate.
  if (!impl.server->is_running() && impl.listenerEnded) {
    impl.listener.join();
    throw std::runtime_error("fake web tools: the accept loop ended at once");
  }
}

FakeWebTools::~FakeWebTools() {
  {
    std::lock_guard lock(m_impl->mutex);
    // stopping is set under the lock before notify_all, so a handler just about to wait sees it
    // rather than sleeping through the wakeup.
    m_impl->stopping = true;
  }
  m_impl->stopped.notify_all();
  // Stalled handlers have been woken by now, so stop and the join below do not wait out the full
  // stall.
  m_impl->server->stop();
  if (m_impl->listener.joinable()) m_impl->listener.join();
}

int FakeWebTools::Port() const { return m_impl->port; }

std::string FakeWebTools::ServerUrl() const {
  // Always the production path; the test path gets the same answers.
  return "https://127.0.0.1:" + std::to_string(m_impl->port) + "/ShippingAPI.dll";
}

const std::string& FakeWebTools::CaFile() { return TestCertificates::Instance().CaFile(); }

// Makes OpenSSL's default trust the test CA for this process and any child that inherits its
// environment.
void FakeWebTools::TrustTestCa() { ::setenv("SSL_CERT_FILE", CaFile().c_str(), 1); }

void FakeWebTools::Answer(std::string api, std::string body, std::string xmlContains) {
  std::vector<std::string> all;
  // An empty text adds no condition, so the route matches any XML for that API.
  if (!xmlContains.empty()) all.push_back(std::move(xmlContains));
  AnswerWhenAll(std::move(api), std::move(body), std::move(all));
}

void FakeWebTools::AnswerFixture(std::string api, std::string_view fixtureName, std::string xmlContains) {
  std::vector<std::string> all;
  if (!xmlContains.empty()) all.push_back(std::move(xmlContains));
  AnswerFixtureWhenAll(std::move(api), fixtureName, std::move(all));
}

void FakeWebTools::AnswerWhenAll(std::string api, std::string body, std::vector<std::string> xmlContainsAll) {
  std::lock_guard lock(m_impl->mutex);
  // Routes are only ever appended; nothing removes them while the fake lives.
  m_impl->routes.push_back({std::move(api), std::move(xmlContainsAll), std::move(body), {}});
}

void FakeWebTools::AnswerBy(std::string api, AnswerMaker answer) {
  std::lock_guard lock(m_impl->mutex);
  // A maker route has no XML conditions, so it answers every request for that API unless a newer
  // route matches first.
  m_impl->routes.push_back({std::move(api), {}, {}, std::move(answer)});
}

void FakeWebTools::AnswerFixtureWhenAll(std::string api, std::string_view fixtureName,
                                        std::vector<std::string> xmlContainsAll) {
  std::string body = Fixture(fixtureName);
  // A missing or unreadable file reads as empty, so an empty fixture file is refused as well.
  if (body.empty()) throw std::runtime_error("fake web tools: missing fixture " + std::string(fixtureName));
  AnswerWhenAll(std::move(api), std::move(body), std::move(xmlContainsAll));
}

std::string FakeWebTools::Fixture(std::string_view name) const {
  // A file that cannot be opened gives an empty string rather than an error.
  std::ifstream in(m_impl->options.fixturesDir + "/" + std::string(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void FakeWebTools::SetFault(Fault fault, std::chrono::milliseconds stall) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->fault = fault;
  // The stall time is stored with every fault, but only Stall uses it.
  m_impl->stall = stall;
}

void FakeWebTools::SetEcho(EchoSpelling spelling, EchoOf of) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->echoSpelling = spelling;
  m_impl->echoOf = of;
}

void FakeWebTools::SetAnswerDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->answerDelay = delay;
}

std::vector<RecordedRequest> FakeWebTools::Requests() const {
  std::lock_guard lock(m_impl->mutex);
  // Returns a copy, so the caller can look through it while requests keep arriving.
  return m_impl->requests;
}

std::size_t FakeWebTools::RequestCount() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->requests.size();
}

std::size_t FakeWebTools::ConnectionCount() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->connections.size();
}

std::size_t FakeWebTools::HandshakeCount() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->handshakes;
}

// Routes, fault and echo settings stay as they are. Only the records are cleared, and connection
// ids restart at 1.
void FakeWebTools::ClearRecords() {
  std::lock_guard lock(m_impl->mutex);
  m_impl->requests.clear();
  m_impl->connections.clear();
  m_impl->handshakes = 0;
}

}  // namespace gantry::testsupport
