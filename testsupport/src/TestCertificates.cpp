/*
 * Generates, once per process, a certificate set for local HTTPS tests: a self-signed P-256
 * certificate authority and two server certificates it signs, each kept as a PEM certificate and
 * PEM private key. The authority must be made first, because both server certificates are signed
 * with its certificate and key. The constructor also writes the authority's PEM into a fresh
 * temporary folder for clients to use as a CA file, and the destructor deletes that folder.
 */
#include "testsupport/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace gantry::testsupport {

namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const noexcept { X509_free(cert); }
};
struct BioDeleter {
  void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

// The context names both issuer and subject, so "hash" is computed from the subject's public key
// and "keyid:always" takes the issuer's subject key identifier.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key`, named `commonName`, signed by issuer/issuerKey (itself when they are null).
CertPtr MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                        const char* subjectAltName, long serial) {
  // Version value 2 means X.509 v3, which the extensions need; validity starts an hour before now,
  // so a clock slightly behind still accepts it, and ends seven days on.
  CertPtr cert(X509_new());
  Check(cert != nullptr, "allocation");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Gantry tests"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  // With no issuer the certificate signs itself: its issuer name is its own subject, it gets CA
  // extensions, and its own key signs it.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (issuer == nullptr) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    // Server certificates are not CAs and serve TLS server authentication; clients match the given
    // alternative names against the host they dialled.
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, subjectAltName);
    AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  Check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

// The memory BIO's data is not NUL-terminated, so the returned length bounds the copy, which is
// made before the caller frees the BIO.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

std::string CertificatePem(X509* cert) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  Check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "PEM");
  return BioText(bio.get());
}

std::string KeyPem(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  Check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM");
  return BioText(bio.get());
}

}  // namespace

// A function-local static, built on the first call, shared by later ones and destroyed at exit,
// which removes the temporary folder.
const TestCertificates& TestCertificates::Instance() {
  static const TestCertificates instance;
  return instance;
}

TestCertificates::TestCertificates() {
  // Serials 1, 2 and 3 keep the three certificates distinct under one issuer, and a client
  // trusting the CA file accepts both server certificates.
  KeyPtr caKey = NewKey();
  CertPtr ca = MakeCertificate(caKey.get(), "Gantry test CA", nullptr, nullptr, nullptr, 1);
  m_ca = {CertificatePem(ca.get()), KeyPem(caKey.get())};

  KeyPtr serverKey = NewKey();
  CertPtr server =
      MakeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), "IP:127.0.0.1,DNS:localhost", 2);
  m_loopback = {CertificatePem(server.get()), KeyPem(serverKey.get())};

  // Valid under the same CA but naming another host, so a client checking host names rejects it on
  // 127.0.0.1.
  KeyPtr otherKey = NewKey();
  CertPtr other = MakeCertificate(otherKey.get(), "wrong.example.invalid", ca.get(), caKey.get(),
                                  "DNS:wrong.example.invalid", 3);
  m_otherHost = {CertificatePem(other.get()), KeyPem(otherKey.get())};

  // TMPDIR is used only when set and non-empty; mkdtemp rewrites the XXXXXX in place, so pattern
  // then holds the created folder's path.
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/gantry-tests-XXXXXX";
  Check(::mkdtemp(pattern.data()) != nullptr, "temporary folder");
  m_folder = pattern;
  m_caFile = m_folder + "/test-ca.pem";
  Check(WriteCaFile(m_caFile), "CA file");
}

TestCertificates::~TestCertificates() {
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

// Closing before the stream check makes a failed final flush count too; mode 0644 lets other users
// read it, and failure returns false instead of throwing.
bool TestCertificates::WriteCaFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << m_ca.certificatePem;
  out.close();
  return static_cast<bool>(out) && ::chmod(path.c_str(), 0644) == 0;
}

}  // namespace gantry::testsupport
