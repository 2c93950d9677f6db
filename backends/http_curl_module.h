// The libcurl transport as a module of its own (libBrelmTransport.so), which a program or a pane
// loads only when it first needs the transport (backends/loaded_http_transport.h): libcurl,
// OpenSSL and the libraries behind them are then never loaded by a start that sends nothing.
#pragma once

#include <string>

#include "backends/http_curl.h"
#include "platform/http_transport.h"

// The module's file name; the pane's bundle carries it beside the pane's own library.
#define BACKENDS_CURL_TRANSPORT_MODULE "libBrelmTransport.so"
#define BACKENDS_CURL_TRANSPORT_ENTRY_SYMBOL "BackendsCreateCurlTransport"
#define BACKENDS_CURL_CHECK_ENTRY_SYMBOL "BackendsCheckCurlService"

extern "C" {
// A new backends::CurlHttpTransport on the options, owned by the caller (who never unloads the
// module while it lives); nothing when it cannot be made.
using BackendsCreateCurlTransportFunction =
    platform::HttpTransport* (*)(const backends::CurlHttpTransport::Options* options);

// Connects to the server of `url` as a transport on the options would, sending nothing
// (CurlHttpTransport::checkConnection), and puts the administrator's report of it
// (connection_check_report.h) in `report`: 0 when the endpoint answered and is trusted, else 1.
using BackendsCheckCurlServiceFunction = int (*)(
    const backends::CurlHttpTransport::Options* options, const char* url, std::string* report);
}
