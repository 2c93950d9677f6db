/*
 * Builds a throwaway authority and a server certificate in memory with OpenSSL and returns them as
 * PEM text. makeTestCertificates drives the helpers: a key, a certificate around it, the issuer
 * and extensions, and the signature last, since it covers everything set before. The requested
 * flaw changes single steps of the server's part, while the authority is made the same way for all
 * of them. Failures reported through check become exceptions, and the owning pointers release the
 * OpenSSL objects on the way out.
 */
#include "testing/test_certificates.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace testing_support {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct ExtensionFree {
  void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

void check(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(std::string("making test certificates: ") + what + " failed");
  }
}

// Small keys make the certificates quickly; their strength is of no concern in a test.
Key newKey() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

Key newRsaKey(unsigned bits) {
  Key key(EVP_RSA_gen(bits));
  check(key != nullptr, "RSA key generation");
  return key;
}

// Sixteen bytes hold an IPv6 address, the larger of the two forms; the parsed bytes are discarded.
bool isIpAddress(const std::string& name) {
  unsigned char address[16];
  return inet_pton(AF_INET, name.c_str(), address) == 1 ||
         inet_pton(AF_INET6, name.c_str(), address) == 1;
}

std::string subjectAltNames(const std::vector<std::string>& names) {
  std::string list;
  for (const auto& name : names) {
    if (!list.empty()) list += ',';
    list += isIpAddress(name) ? "IP:" : "DNS:";
    list += name;
  }
  return list;
}

// The context tells OpenSSL where computed values come from: "hash" reads the certificate's own
// public key, "keyid:always" the issuer's key identifier. Both must therefore be set before the
// extension that uses them.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, ExtensionFree> extension(
      X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
  check(extension != nullptr, "making an extension");
  // X509_add_ext stores a copy, so the pointer here still frees its own extension; -1 appends it.
  check(X509_add_ext(certificate, extension.get(), -1) == 1, "adding an extension");
}

// Random serial numbers, so that certificates of different runs are never taken for the same.
void setRandomSerial(X509* certificate) {
  std::uint64_t serial = 0;
  check(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1, "RAND_bytes");
  serial >>= 1;  // positive
  check(ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), serial) == 1, "serial");
}

// The result is not usable yet: it has no issuer, extensions or signature, which the caller adds
// in that order.
Certificate newCertificate(EVP_PKEY* key, const std::string& commonName) {
  Certificate certificate(X509_new());
  check(certificate != nullptr, "X509_new");
  check(X509_set_version(certificate.get(), X509_VERSION_3) == 1, "version");
  setRandomSerial(certificate.get());
  // Starting an hour back keeps the certificate valid for a reader whose clock runs slightly
  // behind.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60 * 60);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 60 * 60);
  check(X509_set_pubkey(certificate.get(), key) == 1, "public key");
  // This name belongs to the certificate, so the entry is added in place and nothing is freed
  // here.
  X509_NAME* subject = X509_get_subject_name(certificate.get());
  check(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                   -1, 0) == 1,
        "subject");
  return certificate;
}

std::string pemOf(X509* certificate) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  check(bio && PEM_write_bio_X509(bio.get(), certificate) == 1, "writing a certificate");
  char* data = nullptr;
  // The data stays owned by the BIO, so it is copied into the string before the BIO is freed on
  // return.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string pemOf(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  // With no cipher and no passphrase the key is written unencrypted, so a server can load it
  // without a prompt.
  check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "writing a key");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TestCertificates makeTestCertificates(const std::vector<std::string>& serverNames,
                                      CertificateFlaw flaw, ServerKey key) {
  // Checked first because front() is used below, and calling it on an empty vector is undefined.
  check(!serverNames.empty(), "naming the server");

  const Key caKey = newKey();
  const Certificate ca = newCertificate(caKey.get(), "BRELM test authority");
  check(X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) == 1, "issuer");
  addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The server's authority key identifier is copied from this one, so it has to be present before
  // the server's extensions are made.
  addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  // X509_sign returns the signature's size, or 0 on failure, hence the comparison with 0 instead
  // of 1.
  check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "signing the authority");

  // The small key flaw takes precedence over the key argument: with smallRsaKey, asking for
  // rsa2048 still gives 1024 bits.
  const Key serverKey = flaw == CertificateFlaw::smallRsaKey ? newRsaKey(1024)
                        : key == ServerKey::rsa2048          ? newRsaKey(2048)
                                                             : newKey();
  const Certificate server = newCertificate(serverKey.get(), serverNames.front());
  const bool selfSigned = flaw == CertificateFlaw::selfSigned;
  X509* const issuer = selfSigned ? server.get() : ca.get();
  // Replaces the dates newCertificate set with a window from 48 to 24 hours ago. This has to come
  // before signing, or the signature would no longer match.
  if (flaw == CertificateFlaw::expired) {
    X509_gmtime_adj(X509_getm_notBefore(server.get()), -2 * 24 * 60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(server.get()), -24 * 60 * 60);
  }
  check(X509_set_issuer_name(server.get(), X509_get_subject_name(issuer)) == 1, "issuer");
  addExtension(server.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(server.get(), issuer, NID_key_usage, "critical,digitalSignature");
  addExtension(server.get(), issuer, NID_ext_key_usage, "serverAuth");
  // For nameOnlyInCommonName neither branch runs, leaving the first name in the subject alone.
  if (flaw == CertificateFlaw::altNamesWithoutHost) {
    addExtension(server.get(), issuer, NID_subject_alt_name,
                 "email:printers@example.org,URI:https://" + serverNames.front() + "/");
  } else if (flaw != CertificateFlaw::nameOnlyInCommonName) {
    addExtension(server.get(), issuer, NID_subject_alt_name, subjectAltNames(serverNames));
  }
  addExtension(server.get(), issuer, NID_subject_key_identifier, "hash");
  // A self-signed certificate has no separate authority whose key it would have to point to.
  if (!selfSigned) {
    addExtension(server.get(), issuer, NID_authority_key_identifier, "keyid:always");
  }
  const EVP_MD* const digest = flaw == CertificateFlaw::signedWithSha1 ? EVP_sha1() : EVP_sha256();
  // The digest varies for the server alone; the authority above is signed with SHA-256 in every
  // case.
  check(X509_sign(server.get(), selfSigned ? serverKey.get() : caKey.get(), digest) > 0,
        "signing the server");

  // The authority is returned even for selfSigned, where it signed nothing: a client trusting it
  // then finds no path to the server's certificate.
  return {pemOf(ca.get()), pemOf(server.get()), pemOf(serverKey.get())};
}

}  // namespace testing_support
