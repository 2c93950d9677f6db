#include "backends/curl_tls_policy.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace backends {
namespace {

// OpenSSL's check of each certificate of the chain, with one more rule for the server's own:
// libcurl reads the name from the common name when there is no subject alternative name.
int requireSubjectAltName(int verifiedSoFar, X509_STORE_CTX* store) {
  if (verifiedSoFar != 1 || X509_STORE_CTX_get_error_depth(store) != 0) {
    return verifiedSoFar;
  }
  X509* const server = X509_STORE_CTX_get_current_cert(store);
  if (server != nullptr && X509_get_ext_by_NID(server, NID_subject_alt_name, -1) >= 0) {
    return 1;
  }
  X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
  return 0;
}

}  // namespace

CURLcode applyTransportTlsPolicy(CURL*, void* sslContext, void*) {
  SSL_CTX* const context = static_cast<SSL_CTX*>(sslContext);
  SSL_CTX_set_keylog_callback(context, nullptr);

  // libcurl, left at its default version, keeps the minimum that the configuration set; 0 means
  // none at all.
  const long configured = SSL_CTX_get_min_proto_version(context);
  if (configured < TLS1_2_VERSION && SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) {
    return CURLE_SSL_CONNECT_ERROR;
  }

  // The peer is always verified; the callback only adds to OpenSSL's own checks.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &requireSubjectAltName);
  return CURLE_OK;
}

}  // namespace backends
