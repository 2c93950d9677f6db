// The transport's own TLS rules, laid on each TLS context that libcurl's OpenSSL back end makes
// before the handshake, whatever OpenSSL's configuration or the environment hold:
// - no key log: the session's secrets are never written, whatever SSLKEYLOGFILE names;
// - TLS 1.2 at least, or the configuration's own minimum when that is higher;
// - OpenSSL's security level 2 at least, or the configuration's own when that is higher: no suite
//   that encrypts nothing, authenticates no one or was weakened for export, whatever cipher list
//   the configuration names;
// - the server's certificate names a host name or an IP address in a subject alternative name: a
//   certificate whose name is only in its subject's common name is refused, as browsers refuse
//   it.
#pragma once

#include <curl/curl.h>

namespace backends {

// Makes one TLS client context and drops it: OpenSSL loads its providers and the algorithms of a
// handshake for the first context of a process, so that the first exchange need not wait for it.
void loadTlsAlgorithms();

// libcurl's CURLOPT_SSL_CTX_FUNCTION: sslContext is OpenSSL's SSL_CTX. With a PresentedTls as
// CURLOPT_SSL_CTX_DATA, what the server presents is noted there as its certificates are verified,
// whether they are trusted or not.
CURLcode applyTransportTlsPolicy(CURL* curl, void* sslContext, void* presentedTls);

}  // namespace backends
