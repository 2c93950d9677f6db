#include "backends/curl_tls_policy.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "backends/curl_tls_session.h"

namespace backends {
namespace {

// Level 2: 112-bit security at least. A suite that encrypts nothing (eNULL), authenticates no
// server (aNULL) or was weakened for export has less, as have RSA and DH keys under 2048 bits,
// SHA-1 and MD5 signatures, RC4 and SSL 3; OpenSSL leaves them out of the greeting and refuses
// them from the server.
constexpr int kLowestSecurityLevel = 2;

struct NamesFree {
  void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
};

// Whether one of the subject alternative names is a host name or an IP address: libcurl reads the
// name from the common name when there is none, an email address or a URI alone included.
bool namesAHostInItsAltNames(X509* certificate) {
  const std::unique_ptr<GENERAL_NAMES, NamesFree> names(static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
  if (!names) return false;
  for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const int type = sk_GENERAL_NAME_value(names.get(), i)->type;
    if (type == GEN_DNS || type == GEN_IPADD) return true;
  }
  return false;
}

// Where a context keeps its PresentedTls, if it was given one.
int presentedTlsIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// The first call of the verification sees the chain the server sent, before any verdict on it.
void notePresented(X509_STORE_CTX* store) {
  auto* const ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  if (ssl == nullptr) return;
  auto* const presented =
      static_cast<PresentedTls*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), presentedTlsIndex()));
  if (presented == nullptr || presented->facts) return;
  presented->facts = handshakeFacts(ssl, X509_STORE_CTX_get0_untrusted(store));
  presented->at = std::chrono::steady_clock::now();
}

// OpenSSL's check of each certificate of the chain, with one more rule for the server's own.
int requireHostInSubjectAltName(int verifiedSoFar, X509_STORE_CTX* store) {
  notePresented(store);
  if (verifiedSoFar != 1 || X509_STORE_CTX_get_error_depth(store) != 0) {
    return verifiedSoFar;
  }
  X509* const server = X509_STORE_CTX_get_current_cert(store);
  if (server != nullptr && namesAHostInItsAltNames(server)) {
    return 1;
  }
  X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
  return 0;
}

}  // namespace

void loadTlsAlgorithms() { SSL_CTX_free(SSL_CTX_new(TLS_client_method())); }

CURLcode applyTransportTlsPolicy(CURL*, void* sslContext, void* presentedTls) {
  SSL_CTX* const context = static_cast<SSL_CTX*>(sslContext);
  SSL_CTX_set_keylog_callback(context, nullptr);
  if (presentedTls != nullptr) {
    if (presentedTlsIndex() < 0 ||
        SSL_CTX_set_ex_data(context, presentedTlsIndex(), presentedTls) != 1) {
      return CURLE_SSL_CONNECT_ERROR;
    }
    static_cast<PresentedTls*>(presentedTls)->connectedAt = std::chrono::steady_clock::now();
  }

  // libcurl, left at its default version, keeps the minimum that the configuration set; 0 means
  // none at all.
  const long configured = SSL_CTX_get_min_proto_version(context);
  if (configured < TLS1_2_VERSION && SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) {
    return CURLE_SSL_CONNECT_ERROR;
  }

  // The configuration's cipher list stays (libcurl sets none of its own), but the level below
  // which its suites, keys and signatures are refused is raised to ours, never lowered.
  if (SSL_CTX_get_security_level(context) < kLowestSecurityLevel) {
    SSL_CTX_set_security_level(context, kLowestSecurityLevel);
  }

  // The peer is always verified; the callback only adds to OpenSSL's own checks.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &requireHostInSubjectAltName);
  return CURLE_OK;
}

}  // namespace backends
