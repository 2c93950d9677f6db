#include "backends/http_curl.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "backends/curl_tls_policy.h"
#include "backends/curl_tls_session.h"
#include "backends/exchange_account.h"
#include "backends/same_origin_redirect.h"
#include "backends/transfer_failure.h"
#include "support/ascii_case.h"

namespace backends {
namespace {

// How many redirects are followed for one request at most.
constexpr int kMaxRedirects = 5;
// How long the transport waits on the network at a time before it calls the host's hook: short
// enough for a window to repaint smoothly.
constexpr int kSliceMilliseconds = 25;

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiCleanup {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;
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

using support::equalIgnoringAsciiCase;

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Whether a header line names a transfer coding other than chunked. The request asks for none,
// and libcurl would undo a compression of the server's choosing before the reader sees the body.
bool namesAnUnaskedTransferCoding(std::string_view line) {
  constexpr std::string_view kName = "Transfer-Encoding:";
  if (line.size() < kName.size() || !equalIgnoringAsciiCase(line.substr(0, kName.size()), kName)) {
    return false;
  }
  std::string_view codings = line.substr(kName.size());
  while (!codings.empty()) {
    const std::size_t comma = codings.find(',');
    const std::string_view coding = trimmed(codings.substr(0, comma));
    if (!coding.empty() && !equalIgnoringAsciiCase(coding, "chunked")) return true;
    codings = comma == std::string_view::npos ? std::string_view() : codings.substr(comma + 1);
  }
  return false;
}

// The reply body as it arrives, refused once it grows beyond the cap. libcurl's own size limit
// does not stop a chunked reply, whose length is never announced, so the count is kept here.
struct ReplySink {
  std::size_t maxBytes;
  std::string body;
  bool overflowed = false;
  bool unaskedCoding = false;

  static std::size_t write(char* data, std::size_t size, std::size_t count, void* sink) {
    return static_cast<ReplySink*>(sink)->append(data, size * count);
  }

  // Each header line of each reply, the redirects' included; returning less than the line's
  // length ends the transfer as failed.
  static std::size_t header(char* data, std::size_t size, std::size_t count, void* sink) {
    const std::size_t bytes = size * count;
    if (namesAnUnaskedTransferCoding(std::string_view(data, bytes))) {
      static_cast<ReplySink*>(sink)->unaskedCoding = true;
      return 0;
    }
    return bytes;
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

// Sets every option of one request on a handle fresh or reset. Every option is checked: a request
// sent without one of them is not the request meant.
bool configure(CURL* curl, const platform::HttpRequest& request,
               const CurlHttpTransport::Options& options, const curl_slist* headers,
               ReplySink& sink, std::chrono::milliseconds timeLeft) {
  bool ok = curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
  const auto set = [&ok, curl](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(curl, option, value) == CURLE_OK;
  };
  // HTTPS only. libcurl follows no redirect: the transport decides on each one before it is
  // asked for (same_origin_redirect.h).
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // No key log, TLS 1.2 at least and names in subject alternative names only. A TLS back end
  // other than OpenSSL refuses the option, and the request is then never sent.
  set(CURLOPT_SSL_CTX_FUNCTION, &applyTransportTlsPolicy);
  if (!options.caPem.empty()) {
    // The given certificates alone: the system's bundle and directory are left out. libcurl
    // copies the blob and never writes to it.
    curl_blob blob{const_cast<char*>(options.caPem.data()), options.caPem.size(), CURL_BLOB_COPY};
    set(CURLOPT_CAINFO_BLOB, &blob);
    set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeout.count()));
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stallTimeout.count()));
  // What is left of the whole exchange's time, the redirects followed so far included.
  set(CURLOPT_TIMEOUT_MS,
      static_cast<long>(std::max<std::chrono::milliseconds::rep>(timeLeft.count(), 1)));
  // Time-outs by signal would disturb the host process, and are not thread-safe.
  set(CURLOPT_NOSIGNAL, 1L);
  if (request.method == "GET" && request.body.empty()) {
    set(CURLOPT_HTTPGET, 1L);
  } else {
    if (request.method != "POST") {
      set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_POSTFIELDS, request.body.data());
  }
  set(CURLOPT_HTTPHEADER, headers);
  set(CURLOPT_WRITEFUNCTION, &ReplySink::write);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  set(CURLOPT_HEADERFUNCTION, &ReplySink::header);
  set(CURLOPT_HEADERDATA, static_cast<void*>(&sink));
  return ok;
}

// Takes the easy handle off the multi handle however the transfer ends, so that it can be set
// again for the next request.
struct Attached {
  CURLM* multi;
  CURL* curl;
  ~Attached() { curl_multi_remove_handle(multi, curl); }
};

// Runs the transfer on the multi handle in short waits, offering the host its hook between them.
// The transfer's own result, or nothing when the host's user quit or the multi interface failed.
std::optional<CURLcode> performWhileBlocked(CURLM* multi, CURL* curl,
                                            const std::function<bool()>& whileBlocked) {
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
    return std::nullopt;
  }
  const Attached attached{multi, curl};
  int running = 1;
  while (true) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) return std::nullopt;
    if (running == 0) break;
    if (curl_multi_poll(multi, nullptr, 0, kSliceMilliseconds, nullptr) != CURLM_OK) {
      return std::nullopt;
    }
    if (whileBlocked && !whileBlocked()) return std::nullopt;
  }
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
      return message->data.result;
    }
  }
  return std::nullopt;
}

}  // namespace

CurlHttpTransport::CurlHttpTransport(Options options) : options_(std::move(options)) {}

void CurlHttpTransport::prepare() {
  if (curlIsReady()) loadTlsAlgorithms();
}

std::optional<std::string> CurlHttpTransport::send(const platform::HttpRequest& request) {
  const auto started = std::chrono::steady_clock::now();
  const auto elapsed = [started] {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 started);
  };
  const auto tell = [this](const std::string& line) {
    if (options_.log) options_.log(line);
  };
  const std::string& endpoint = request.url;
  if (!curlIsReady()) {
    tell(requestLabel(endpoint, 0) + ": libcurl cannot be set up");
    return std::nullopt;
  }
  const MultiHandle multi(curl_multi_init());
  const EasyHandle handle(curl_easy_init());
  if (!multi || !handle) {
    tell(requestLabel(endpoint, 0) + ": libcurl cannot be set up");
    return std::nullopt;
  }
  CURL* const curl = handle.get();
  const auto deadline = started + options_.totalTimeout;
  bool quit = false;
  const std::function<bool()> whileBlocked = [this, &quit] {
    quit = options_.whileBlocked && !options_.whileBlocked();
    return !quit;
  };

  // The request as sent, then each redirect's request in turn.
  const platform::HttpRequest* current = &request;
  std::optional<platform::HttpRequest> redirected;
  for (int redirects = 0;; ++redirects) {
    const auto timeLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    std::optional<HeaderList> headers = headerListFor(*current);
    ReplySink sink{options_.maxReplyBytes, {}};
    char curlMessage[CURL_ERROR_SIZE] = "";
    TlsWitness tls;
    if (timeLeft.count() <= 0) {
      tell(failureLine(endpoint, redirects, elapsed(), {.result = CURLE_OPERATION_TIMEDOUT}));
      return std::nullopt;
    }
    if (!headers || !configure(curl, *current, options_, headers->get(), sink, timeLeft) ||
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlMessage) != CURLE_OK ||
        (options_.log && !tls.watch(curl))) {
      tell(requestLabel(endpoint, redirects) +
           ": the request cannot be set up (a header holds a line break, or "
           "libcurl refused an option)");
      return std::nullopt;
    }
    // The status is looked at for a redirect alone: the body of an error reply is a reply like
    // any other. libcurl's message tells of the connection, never of the body it sent.
    const std::optional<CURLcode> result = performWhileBlocked(multi.get(), curl, whileBlocked);
    if (result != CURLE_OK || sink.overflowed || sink.unaskedCoding) {
      if (quit) {
        tell(quitLine(endpoint, elapsed()));
      } else if (!result) {
        tell(requestLabel(endpoint, redirects) + ": libcurl's multi interface failed");
      } else {
        long verifyResult = 0;
        curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        tell(failureLine(endpoint, redirects, elapsed(),
                         {.result = *result,
                          .verifyResult = verifyResult,
                          .curlMessage = curlMessage,
                          .replyOverCap = sink.overflowed,
                          .capBytes = options_.maxReplyBytes,
                          .transferCodingRefused = sink.unaskedCoding}));
      }
      return std::nullopt;
    }

    long status = 0;
    char* location = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK) {
      tell(requestLabel(endpoint, redirects) + ": libcurl cannot tell the reply's status");
      return std::nullopt;
    }
    if (options_.log) {
      tell(requestLine(endpoint, current->method, redirects,
                       requestFactsOf(curl, std::move(tls.facts), status, sink.body.size())));
    }
    // A redirect that is not followed ends the exchange, its own body the reply.
    std::optional<platform::HttpRequest> next =
        location == nullptr ? std::nullopt : requestAfterRedirect(*current, status, location);
    if (!next) {
      if (location != nullptr) {
        tell(requestLabel(endpoint, redirects) +
             ": its redirect was not followed: it leads to another origin, or its address cannot "
             "be read; its own body is the reply");
      }
      tell(endLine(endpoint, status, sink.body.size(), redirects, elapsed()));
      return std::move(sink.body);
    }
    if (redirects == kMaxRedirects) {
      tell(requestLabel(endpoint, redirects) + ": failed after " + millisecondsText(elapsed()) +
           ": more than " + std::to_string(kMaxRedirects) + " redirects");
      return std::nullopt;
    }
    redirected = std::move(next);
    current = &*redirected;
    curl_easy_reset(curl);
  }
}

CurlHttpTransport::ConnectionCheck CurlHttpTransport::checkConnection(const std::string& url) {
  ConnectionCheck check;
  const EasyHandle handle(curlIsReady() ? curl_easy_init() : nullptr);
  if (!handle) {
    check.failure = "libcurl cannot be set up";
    return check;
  }
  CURL* const curl = handle.get();
  // The settings of a request, and then only the connection: the transfer ends once the server is
  // reached and its certificate accepted, before any request is sent.
  const platform::HttpRequest nothingSent{"GET", url, {}, {}};
  std::optional<HeaderList> headers = headerListFor(nothingSent);
  ReplySink sink{options_.maxReplyBytes, {}};
  char curlMessage[CURL_ERROR_SIZE] = "";
  TlsWitness tls{.endBeforeTheRequest = true};
  PresentedTls presented;
  if (!headers ||
      !configure(curl, nothingSent, options_, headers->get(), sink,
                 std::chrono::duration_cast<std::chrono::milliseconds>(options_.totalTimeout)) ||
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, static_cast<void*>(&presented)) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlMessage) != CURLE_OK || !tls.watch(curl)) {
    check.failure = "the connection cannot be set up";
    return check;
  }
  const auto started = std::chrono::steady_clock::now();
  const CURLcode result = curl_easy_perform(curl);

  const auto timeOf = [curl](CURLINFO info) {
    curl_off_t microseconds = 0;
    curl_easy_getinfo(curl, info, &microseconds);
    return std::chrono::microseconds(microseconds);
  };
  check.nameResolved = timeOf(CURLINFO_NAMELOOKUP_TIME_T);
  check.connected = timeOf(CURLINFO_CONNECT_TIME_T);
  check.tlsDone = timeOf(CURLINFO_APPCONNECT_TIME_T);
  check.address = requestFactsOf(curl, std::nullopt, 0, 0).address;
  const auto since = [started](std::chrono::steady_clock::time_point moment) {
    return std::chrono::duration_cast<std::chrono::microseconds>(moment - started);
  };
  if (check.connected.count() == 0 && presented.connectedAt) {
    check.connected = since(*presented.connectedAt);
  }
  if (presented.facts) check.certificatesReceived = since(presented.at);
  // Ended by the witness, once the connection was up and trusted: nothing went out.
  if (result == CURLE_ABORTED_BY_CALLBACK && tls.facts) {
    check.tls = std::move(tls.facts);
    check.trusted = true;
    return check;
  }
  // Refused: what the server presented is what the administrator needs to see first.
  check.tls = std::move(presented.facts);
  long verifyResult = 0;
  curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
  check.failure = failureDescription(
      {.result = result, .verifyResult = verifyResult, .curlMessage = curlMessage});
  return check;
}

}  // namespace backends
