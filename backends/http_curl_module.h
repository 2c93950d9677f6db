// The libcurl transport as a module of its own (libBrelmTransport.so), which a program or a pane
// loads only when it first needs the transport (backends/loaded_http_transport.h): libcurl,
// OpenSSL and the libraries behind them are then never loaded by a start that sends nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backends/connection_check_report.h"
#include "backends/http_curl.h"
#include "platform/http_transport.h"

// The module's file name; the pane's bundle carries it beside the pane's own library.
#define BACKENDS_CURL_TRANSPORT_MODULE "libBrelmTransport.so"
#define BACKENDS_CURL_TRANSPORT_ENTRY_SYMBOL "BackendsCreateCurlTransport"
#define BACKENDS_CURL_CHECK_ENTRY_SYMBOL "BackendsCheckCurlService"
#define BACKENDS_DESCRIBE_CERTIFICATES_ENTRY_SYMBOL "BackendsDescribeCertificates"

namespace backends {

// What the service check is asked for.
struct ServiceCheckRequest {
  std::string url;
  bool json = false;  // the report as one JSON object rather than lines
  // Sends the probe's one request, when it was asked for; empty otherwise.
  std::function<ProbeAnswer()> probe{};
};

}  // namespace backends

extern "C" {
// A new backends::CurlHttpTransport on the options, owned by the caller (who never unloads the
// module while it lives); nothing when it cannot be made.
using BackendsCreateCurlTransportFunction =
    platform::HttpTransport* (*)(const backends::CurlHttpTransport::Options* options);

// Connects to the server of `url` as a transport on the options would, sending nothing
// (CurlHttpTransport::checkConnection); then, when the endpoint is trusted and a probe is given,
// runs it; and puts the administrator's report of both (connection_check_report.h), in lines or
// as JSON, in `report`: 0 when the endpoint answered and is trusted, else 1.
using BackendsCheckCurlServiceFunction =
    int (*)(const backends::CurlHttpTransport::Options* options,
            const backends::ServiceCheckRequest* request, std::string* report);

// Each certificate of the PEM text in `certificates` (tls_session_facts.h's certificatesInPem):
// what a program that does not load OpenSSL itself can show of the certificates it trusts.
using BackendsDescribeCertificatesFunction =
    void (*)(const std::string* pem, std::vector<backends::CertificateFacts>* certificates);
}
