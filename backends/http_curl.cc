#include "backends/http_curl.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace backends {
namespace {

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

// curl_global_init is not thread-safe and must run before any other call; once per process.
bool curlIsReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

// A line break in a field would end it and start a header, or a body, of the caller's making.
bool isSafeHeaderText(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// The fields as given, plus "Expect:", which only keeps libcurl from adding one of its own and
// waiting for a 100 Continue before sending the body. Nothing on an unsafe field.
std::optional<HeaderList> headerListFor(const platform::HttpRequest& request) {
  HeaderList list;
  const auto append = [&list](const std::string& line) {
    curl_slist* longer = curl_slist_append(list.get(), line.c_str());
    if (longer == nullptr) {
      return false;
    }
    static_cast<void>(list.release());
    list.reset(longer);
    return true;
  };
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || !isSafeHeaderText(name) || !isSafeHeaderText(value)) {
      return std::nullopt;
    }
    // "Name:" alone would remove the field; "Name;" is libcurl's way of sending it empty.
    if (!append(value.empty() ? name + ";" : name + ": " + value)) {
      return std::nullopt;
    }
  }
  if (!append("Expect:")) {
    return std::nullopt;
  }
  return list;
}

// The reply body as it arrives, refused once it grows beyond the cap. libcurl's own size limit
// does not stop a chunked reply, whose length is never announced, so the count is kept here.
struct ReplySink {
  std::size_t maxBytes;
  std::string body;
  bool overflowed = false;

  static std::size_t write(char* data, std::size_t size, std::size_t count, void* sink) {
    return static_cast<ReplySink*>(sink)->append(data, size * count);
  }

  std::size_t append(const char* data, std::size_t bytes) {
    if (bytes > maxBytes - body.size()) {
      overflowed = true;
      return CURL_WRITEFUNC_ERROR;
    }
    try {
      body.append(data, bytes);
    } catch (const std::bad_alloc&) {
      return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
  }
};

}  // namespace

CurlHttpTransport::CurlHttpTransport(Options options) : options_(std::move(options)) {}

std::optional<std::string> CurlHttpTransport::send(const platform::HttpRequest& request) {
  if (!curlIsReady()) {
    return std::nullopt;
  }
  const EasyHandle handle(curl_easy_init());
  std::optional<HeaderList> headers = headerListFor(request);
  if (!handle || !headers) {
    return std::nullopt;
  }
  CURL* const curl = handle.get();
  ReplySink sink{options_.maxReplyBytes, {}};

  // Every option is checked: a request sent without one of them is not the request meant.
  bool ok = curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
  const auto set = [&ok, curl](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(curl, option, value) == CURLE_OK;
  };
  // HTTPS only. A redirect is not followed: the body holds a password, and it goes to the
  // address asked for and nowhere else; the redirect's own body is the reply.
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caPem.empty()) {
    // The given certificates alone: the system's bundle and directory are left out.
    curl_blob blob{options_.caPem.data(), options_.caPem.size(), CURL_BLOB_COPY};
    set(CURLOPT_CAINFO_BLOB, &blob);
    set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(options_.connectTimeout.count()));
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.stallTimeout.count()));
  set(CURLOPT_TIMEOUT, static_cast<long>(options_.totalTimeout.count()));
  // Time-outs by signal would disturb the host process, and are not thread-safe.
  set(CURLOPT_NOSIGNAL, 1L);
  if (request.method != "POST") {
    set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  set(CURLOPT_POSTFIELDS, request.body.data());
  set(CURLOPT_HTTPHEADER, headers->get());
  set(CURLOPT_WRITEFUNCTION, &ReplySink::write);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  if (!ok) {
    return std::nullopt;
  }

  // The status is not looked at: the body of an error reply is a reply like any other. libcurl's
  // error is dropped unread, since it can quote the request.
  if (curl_easy_perform(curl) != CURLE_OK || sink.overflowed) {
    return std::nullopt;
  }
  return std::move(sink.body);
}

}  // namespace backends
