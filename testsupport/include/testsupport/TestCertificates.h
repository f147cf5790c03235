#pragma once
// A throw-away certificate authority made at test time with OpenSSL, and server certificates it signs.
// Nothing here is meant to leave a test run: keys are fresh per process and the files live in a private
// temporary folder that is removed when the process ends.
#include <string>

namespace gantry::testsupport {

struct CertifiedKey {
  std::string certificatePem;
  std::string privateKeyPem;
};

class TestCertificates {
 public:
  // The process's test CA (made on first use).
  [[nodiscard]] static const TestCertificates& Instance();

  // The CA certificate as a PEM file, for SSL_CERT_FILE or a client's CA setting.
  [[nodiscard]] const std::string& CaFile() const { return m_caFile; }
  // A private folder (mode 0700) for the process's test files.
  [[nodiscard]] const std::string& Folder() const { return m_folder; }

  // A server certificate signed by the CA for 127.0.0.1 and localhost.
  [[nodiscard]] const CertifiedKey& LoopbackServer() const { return m_loopback; }
  // A server certificate signed by the same CA for another host only (wrong.example.invalid).
  [[nodiscard]] const CertifiedKey& OtherHostServer() const { return m_otherHost; }

  // Writes the CA certificate to `path` (mode 0644); false on failure.
  [[nodiscard]] bool WriteCaFile(const std::string& path) const;

  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;
  ~TestCertificates();

 private:
  TestCertificates();
  CertifiedKey m_ca;
  CertifiedKey m_loopback;
  CertifiedKey m_otherHost;
  std::string m_folder;
  std::string m_caFile;
};

}  // namespace gantry::testsupport
