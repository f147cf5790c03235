#pragma once
// A local HTTPS fake of the postal Web Tools service: TLS on 127.0.0.1 at a port the OS chooses, with a
// certificate from the process's test CA. It answers form posts to /ShippingAPI.dll and to the service's test path
// /ShippingAPITest.dll by their API field (and optionally by texts their XML field holds) with fixture files,
// inline bodies or bodies made from the request, records every request, counts connections and can misbehave on
// purpose.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testsupport/EchoSpelling.h"

namespace gantry::testsupport {

// One request as the fake received it.
struct RecordedRequest {
  std::string method;
  std::string path;
  std::string contentType;
  std::string authorization;  // the Authorization header, when sent
  std::vector<std::pair<std::string, std::string>> fields;  // form fields, decoded, in the order sent
  std::string body;                                        // as received
  std::uint64_t connectionId = 0;                          // the same for requests on one connection

  // The first field of that name, or empty.
  [[nodiscard]] std::string Field(std::string_view name) const;
};

enum class Fault {
  None,
  Stall,             // answers only after the stall time (or when the fake stops)
  CloseMidAnswer,    // announces the whole body, sends half of it and closes the connection
  ResetMidAnswer,    // announces the whole body, sends half of it and resets the connection (TCP RST)
  Status500,         // "500 Internal Server Error"
  NonXml,            // 200 with a body that is not XML
  Oversized,         // 200 with a body of 16 MiB + 1 byte, its length announced
  OversizedChunked,  // the same without a length, sent in chunks
  EchoForm,          // "400 Bad Request" with an HTML page that shows the posted form (SetEcho says how)
};

// What an EchoForm page shows of each field besides its name: the value as posted, or (for the XML field) the
// document with its references resolved, as a server that parsed it shows it.
enum class EchoOf { PostedValues, ParsedDocument };

class FakeWebTools {
 public:
  struct Options {
    bool otherHostCertificate = false;  // serve a certificate for another host name
    std::string fixturesDir;            // empty: the project's fixtures
    int port = 0;                       // 0: chosen by the OS
  };

  FakeWebTools();
  explicit FakeWebTools(Options options);
  ~FakeWebTools();  // stops the server
  FakeWebTools(const FakeWebTools&) = delete;
  FakeWebTools& operator=(const FakeWebTools&) = delete;

  [[nodiscard]] int Port() const;
  // "https://127.0.0.1:<port>/ShippingAPI.dll"
  [[nodiscard]] std::string ServerUrl() const;
  // The CA file that verifies the fake's certificate.
  [[nodiscard]] static const std::string& CaFile();
  // Points SSL_CERT_FILE of this process at CaFile(), so clients that use the system's CA setting trust the fake.
  static void TrustTestCa();

  // Answers requests whose API field is `api` (and whose XML field contains `xmlContains`, when not empty).
  // Later routes are tried first.
  void Answer(std::string api, std::string body, std::string xmlContains = {});
  void AnswerFixture(std::string api, std::string_view fixtureName, std::string xmlContains = {});
  // The same for requests whose XML field contains every one of `xmlContainsAll`.
  void AnswerWhenAll(std::string api, std::string body, std::vector<std::string> xmlContainsAll);
  void AnswerFixtureWhenAll(std::string api, std::string_view fixtureName, std::vector<std::string> xmlContainsAll);
  // Answers requests whose API field is `api` with what `answer` makes of their XML field. It runs on the
  // server's threads, one request at a time.
  using AnswerMaker = std::function<std::string(const std::string& xml)>;
  void AnswerBy(std::string api, AnswerMaker answer);
  // A fixture file's content ("" when missing).
  [[nodiscard]] std::string Fixture(std::string_view name) const;

  void SetFault(Fault fault, std::chrono::milliseconds stall = std::chrono::seconds(5));
  // How an EchoForm page writes the form: AsReceived (the default) shows the body as it arrived; any other spelling
  // shows each field as "name=value" joined by '&', the value in that spelling.
  void SetEcho(EchoSpelling spelling, EchoOf of = EchoOf::PostedValues);
  // Holds every routed answer back for `delay` (ended early when the fake stops).
  void SetAnswerDelay(std::chrono::milliseconds delay);

  [[nodiscard]] std::vector<RecordedRequest> Requests() const;
  [[nodiscard]] std::size_t RequestCount() const;
  // Distinct connections that carried a request; TLS handshakes begun (also those that failed).
  [[nodiscard]] std::size_t ConnectionCount() const;
  [[nodiscard]] std::size_t HandshakeCount() const;
  void ClearRecords();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Form-decodes one field value: "+" as a blank, "%XX" as its byte.
[[nodiscard]] std::string FormDecode(std::string_view text);

}  // namespace gantry::testsupport
