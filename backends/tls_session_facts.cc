#include <arpa/inet.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "backends/curl_tls_session.h"

namespace backends {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct NamesFree {
  void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};

std::string oneLine(const X509_NAME* name) {
  const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio || name == nullptr) return {};
  // The usual reading order, "CN=name, O=organisation", with UTF-8 kept as it is.
  const unsigned long flags =
      (XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB & ~XN_FLAG_SPC_EQ) | ASN1_STRFLGS_UTF8_CONVERT;
  if (X509_NAME_print_ex(bio.get(), name, 0, flags) < 0) return {};
  // The bytes belong to the BIO and have no terminator, so they are copied by length before the
  // BIO is freed on return.
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

// Keeps DNS and IP entries in certificate order and passes over other kinds, such as e-mail
// addresses. A certificate without the extension gives an empty list.
std::vector<std::string> alternativeNames(X509* certificate) {
  std::vector<std::string> names;
  const std::unique_ptr<GENERAL_NAMES, NamesFree> all(static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
  if (!all) return names;
  for (int i = 0; i < sk_GENERAL_NAME_num(all.get()); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(all.get(), i);
    if (name->type == GEN_DNS) {
      const ASN1_IA5STRING* text = name->d.dNSName;
      names.push_back("DNS:" +
                      std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                                  static_cast<std::size_t>(ASN1_STRING_length(text))));
    } else if (name->type == GEN_IPADD) {
      const ASN1_OCTET_STRING* address = name->d.iPAddress;
      const int length = ASN1_STRING_length(address);
      char text[INET6_ADDRSTRLEN] = "";
      if ((length == 4 || length == 16) &&
          inet_ntop(length == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(address), text,
                    sizeof text) != nullptr) {
        names.push_back("IP:" + std::string(text));
      }
    }
  }
  return names;
}

std::chrono::system_clock::time_point expiry(X509* certificate) {
  std::tm when{};
  // A date that cannot be read gives the clock's epoch.
  if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &when) != 1) return {};
  // The broken-down time is in UTC, hence timegm; mktime would shift it by the local time zone.
  return std::chrono::system_clock::from_time_t(timegm(&when));
}

CertificateFacts factsOf(X509* certificate) {
  return {oneLine(X509_get_subject_name(certificate)), oneLine(X509_get_issuer_name(certificate)),
          alternativeNames(certificate), expiry(certificate)};
}

}  // namespace

TlsSessionFacts handshakeFacts(SSL* ssl, STACK_OF(X509) * presented) {
  TlsSessionFacts facts;
  facts.version = SSL_get_version(ssl);
  // Before the handshake ends, the suite agreed may still be the pending one.
  const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl);
  if (cipher == nullptr) cipher = SSL_get_pending_cipher(ssl);
  if (cipher != nullptr) facts.cipher = SSL_CIPHER_get_name(cipher);
  if (presented != nullptr) {
    for (int i = 0; i < sk_X509_num(presented); ++i)
      facts.chain.push_back(factsOf(sk_X509_value(presented, i)));
  }
  return facts;
}

std::optional<TlsSessionFacts> tlsSessionFacts(CURL* curl) {
  curl_tlssessioninfo* session = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || session == nullptr ||
      session->backend != CURLSSLBACKEND_OPENSSL || session->internals == nullptr) {
    return std::nullopt;
  }
  SSL* const ssl = static_cast<SSL*>(session->internals);
  // On the client's side the chain starts with the server's own certificate.
  return handshakeFacts(ssl, SSL_get_peer_cert_chain(ssl));
}

// libcurl keeps the bare pointer to this witness, so the witness must neither move nor go while
// the handle can still run a transfer.
bool TlsWitness::watch(CURL* handle) {
  curl = handle;
  return curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &TlsWitness::beforeRequest) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_PREREQDATA, static_cast<void*>(this)) == CURLE_OK;
}

int TlsWitness::beforeRequest(void* witness, char*, char*, int, int) {
  auto* const self = static_cast<TlsWitness*>(witness);
  self->facts = tlsSessionFacts(self->curl);
  return self->endBeforeTheRequest ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

std::vector<CertificateFacts> certificatesInPem(const std::string& pem) {
  std::vector<CertificateFacts> certificates;
  const std::unique_ptr<BIO, BioFree> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return certificates;
  while (const std::unique_ptr<X509, CertificateFree> certificate{
      PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
    certificates.push_back(factsOf(certificate.get()));
  }
  ERR_clear_error();  // the end of the text reads as an error
  return certificates;
}

std::string certificateSummary(const TlsSessionFacts& facts) {
  if (facts.chain.empty()) return "no server certificate";
  const CertificateFacts& server = facts.chain.front();
  return "server certificate \"" + server.subject + "\" issued by \"" + server.issuer + "\"";
}

}  // namespace backends
