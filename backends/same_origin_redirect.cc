#include "backends/same_origin_redirect.h"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <utility>

#include "support/ascii_case.h"

namespace backends {
namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};

using support::equalIgnoringAsciiCase;

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
};

std::optional<std::string> partOf(CURLU* url, CURLUPart part, unsigned int flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return std::nullopt;
  const std::unique_ptr<char, TextFree> owned(text);
  return std::string(text);
}

std::unique_ptr<CURLU, UrlFree> parsed(std::string_view address) {
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url ||
      curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK) {
    return nullptr;
  }
  return url;
}

// A host that is not ASCII has no origin: libcurl would connect to its IDNA form, which is not
// the name compared.
std::optional<Origin> originOf(std::string_view address) {
  const auto url = parsed(address);
  if (!url) return std::nullopt;
  auto scheme = partOf(url.get(), CURLUPART_SCHEME, 0);
  auto host = partOf(url.get(), CURLUPART_HOST, 0);
  auto port = partOf(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port || !support::isAscii(*host)) return std::nullopt;
  return Origin{std::move(*scheme), std::move(*host), std::move(*port)};
}

// "user:password@" or any part of it, even empty: libcurl would send it as an Authorization
// header of the service's choosing.
bool holdsUserInformation(std::string_view address) {
  const auto url = parsed(address);
  return !url || partOf(url.get(), CURLUPART_USER, 0) || partOf(url.get(), CURLUPART_PASSWORD, 0);
}

bool describesTheBody(const std::string& field) {
  return equalIgnoringAsciiCase(field, "Content-Length") ||
         equalIgnoringAsciiCase(field, "Content-Type");
}

// The same request as a GET: no body, and none of the fields that described it (a length left
// behind would have the server wait for a body that never comes).
platform::HttpRequest asGet(const platform::HttpRequest& sent, std::string_view location) {
  platform::HttpRequest get{"GET", std::string(location), {}, {}};
  for (const auto& field : sent.headers) {
    if (!describesTheBody(field.first)) get.headers.push_back(field);
  }
  return get;
}

}  // namespace

bool isSameHttpsOrigin(std::string_view url, std::string_view other) {
  const auto a = originOf(url);
  const auto b = originOf(other);
  return a && b && equalIgnoringAsciiCase(a->scheme, "https") &&
         equalIgnoringAsciiCase(b->scheme, "https") && equalIgnoringAsciiCase(a->host, b->host) &&
         a->port == b->port;
}

std::optional<platform::HttpRequest> requestAfterRedirect(const platform::HttpRequest& sent,
                                                          long status, std::string_view location) {
  if (!isSameHttpsOrigin(sent.url, location) || holdsUserInformation(location)) {
    return std::nullopt;
  }
  switch (status) {
    case 301:
    case 302:
      if (sent.method == "POST") return asGet(sent, location);
      break;
    case 303:
      if (sent.method != "HEAD") return asGet(sent, location);
      break;
    case 307:
    case 308:
      break;
    default:
      return std::nullopt;
  }
  platform::HttpRequest again = sent;
  again.url = std::string(location);
  return again;
}

}  // namespace backends
