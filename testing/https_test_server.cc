#include "testing/https_test_server.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "testing/test_certificates.h"

namespace testing_support {
namespace {

// The pause before each single byte of a drip reply, so a body of 4 bytes takes about 6 seconds.
constexpr auto kDripInterval = std::chrono::milliseconds(1500);
constexpr std::size_t kEndlessChunkBytes = 16 * 1024;

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// The BIO reads the string's memory in place, so the string must outlive it.
std::unique_ptr<BIO, BioFree> bioOf(const std::string& pem) {
  return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

// The library files the connection's addresses among the headers; they were never sent.
bool isAddressNote(const std::string& name) {
  return name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" ||
         name == "REMOTE_PORT";
}

RecordedRequest recordOf(const httplib::Request& request) {
  RecordedRequest record{request.method, request.path, {}, request.body};
  for (const auto& [name, value] : request.headers) {
    if (!isAddressNote(name)) {
      record.headers.emplace_back(name, value);
    }
  }
  return record;
}

}  // namespace

std::vector<std::string> RecordedRequest::headerValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [headerName, value] : headers) {
    // The lengths are compared first because strncasecmp looks at no more than name.size()
    // characters; otherwise "Accept" would also match "Accept-Encoding".
    if (headerName.size() == name.size() &&
        strncasecmp(headerName.data(), name.data(), name.size()) == 0) {
      values.push_back(value);
    }
  }
  return values;
}

struct HttpsTestServer::State {
  std::string caPem;
  std::unique_ptr<httplib::SSLServer> server;
  // Set before the thread starts and left alone afterwards, so port() and url() read it without
  // the lock. The same goes for caPem.
  int port = 0;
  std::thread thread;

  mutable std::mutex mutex;
  std::condition_variable stopping;
  bool stopped = false;
  Reply defaultReply;
  std::map<std::string, Reply> replies;
  std::vector<RecordedRequest> requests;

  // Waits for the time given, or less when the server stops; false once it has stopped.
  bool pause(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex);
    // wait_for returns the predicate's last value, so the result is true only when the whole time
    // passed without a stop. The predicate also catches a stop that came before the wait began.
    return !stopping.wait_for(lock, time, [this] { return stopped; });
  }

  bool isStopped() {
    std::lock_guard lock(mutex);
    return stopped;
  }

  // Recording and choosing share one lock, and the reply is handed out as a copy. A slow delivery
  // therefore does not hold the mutex, and a setReply in the meantime does not change a reply
  // already under way.
  Reply record(const httplib::Request& request) {
    std::lock_guard lock(mutex);
    requests.push_back(recordOf(request));
    const auto own = replies.find(request.path);
    return own != replies.end() ? own->second : defaultReply;
  }

  void answer(const httplib::Request& request, httplib::Response& response) {
    const Reply reply = record(request);
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
      response.set_header(name, value);
    }
    switch (reply.delivery) {
      case Reply::Delivery::contentLength:
        response.set_content(reply.body, reply.contentType);
        break;
      case Reply::Delivery::chunked:
        // The provider runs after this function has returned, so it captures its own copy of the
        // body. A body of 2500 bytes is written in pieces of 1000, 1000 and 500.
        response.set_chunked_content_provider(
            reply.contentType, [body = reply.body](std::size_t, httplib::DataSink& sink) {
              constexpr std::size_t kPiece = 1000;
              for (std::size_t offset = 0; offset < body.size(); offset += kPiece) {
                if (!sink.write(body.data() + offset, std::min(kPiece, body.size() - offset))) {
                  return false;
                }
              }
              sink.done();
              return true;
            });
        break;
      case Reply::Delivery::untilClose:
        response.set_content_provider(reply.contentType,
                                      [body = reply.body](std::size_t, httplib::DataSink& sink) {
                                        if (!sink.write(body.data(), body.size())) {
                                          return false;
                                        }
                                        sink.done();
                                        return true;
                                      });
        break;
      case Reply::Delivery::endless:
        response.set_chunked_content_provider(
            reply.contentType, [this](std::size_t, httplib::DataSink& sink) {
              const std::string blanks(kEndlessChunkBytes, ' ');
              // Without the look at the flag, a client that keeps reading would keep this handler
              // busy and hold up the destructor.
              return !isStopped() && sink.write(blanks.data(), blanks.size());
            });
        break;
      case Reply::Delivery::drip:
        response.set_chunked_content_provider(
            reply.contentType,
            [this, body = reply.body](std::size_t offset, httplib::DataSink& sink) {
              // The offset counts the body bytes already sent, so each call sends the next one and
              // an offset equal to the size ends the reply. An empty body ends at once, without a
              // pause.
              if (offset >= body.size()) {
                sink.done();
                return true;
              }
              return pause(kDripInterval) && sink.write(body.data() + offset, 1);
            });
        break;
      case Reply::Delivery::never:
        // Holds the handler until the server stops. The hour is only the longest single wait,
        // since the destructor's notify_all ends it early.
        while (pause(std::chrono::hours(1))) {
        }
        break;
    }
  }
};

HttpsTestServer::HttpsTestServer(std::vector<std::string> certificateNames, CertificateFlaw flaw)
    : state_(std::make_unique<State>()) {
  const TestCertificates certificates = makeTestCertificates(certificateNames, flaw);
  state_->caPem = certificates.caPem;

  const std::unique_ptr<X509, CertificateFree> certificate(
      PEM_read_bio_X509(bioOf(certificates.serverCertificatePem).get(), nullptr, nullptr, nullptr));
  const std::unique_ptr<EVP_PKEY, KeyFree> key(
      PEM_read_bio_PrivateKey(bioOf(certificates.serverKeyPem).get(), nullptr, nullptr, nullptr));
  if (!certificate || !key) {
    throw std::runtime_error("test server: reading its own certificate failed");
  }
  // The server takes references of its own to the certificate and the key.
  state_->server = std::make_unique<httplib::SSLServer>(certificate.get(), key.get());
  if (!state_->server->is_valid()) {
    throw std::runtime_error("test server: TLS set-up failed");
  }

  // The handler keeps a bare pointer to the State, which stays valid because the destructor joins
  // the thread before state_ is released.
  const auto handler = [state = state_.get()](const httplib::Request& request,
                                              httplib::Response& response) {
    state->answer(request, response);
  };
  // One request for each connection: a reply without a length then ends where the connection
  // does, and a keep-alive wait never holds a client that is done.
  state_->server->set_keep_alive_max_count(1);
  const char* const anyPath = ".*";
  state_->server->Get(anyPath, handler);
  state_->server->Post(anyPath, handler);
  state_->server->Put(anyPath, handler);
  state_->server->Patch(anyPath, handler);
  state_->server->Delete(anyPath, handler);
  state_->server->Options(anyPath, handler);

  // Bound and listening from here on: connections wait in the backlog until the loop runs.
  state_->port = state_->server->bind_to_any_port("127.0.0.1");
  if (state_->port <= 0) {
    throw std::runtime_error("test server: binding to 127.0.0.1 failed");
  }
  state_->thread = std::thread([server = state_->server.get()] { server->listen_after_bind(); });
  // A stop asked for before the loop has started would go unheard and leave the loop running.
  while (!state_->server->is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

HttpsTestServer::~HttpsTestServer() {
  {
    std::lock_guard lock(state_->mutex);
    // Set under the mutex, so that a handler between checking the flag and falling asleep cannot
    // miss the notification. It has to precede the join, which would otherwise wait on handlers
    // still pausing or sending.
    state_->stopped = true;
  }
  state_->stopping.notify_all();
  state_->server->stop();
  state_->thread.join();
}

void HttpsTestServer::setReply(Reply reply) {
  std::lock_guard lock(state_->mutex);
  state_->defaultReply = std::move(reply);
}

void HttpsTestServer::setReplyFor(std::string path, Reply reply) {
  std::lock_guard lock(state_->mutex);
  state_->replies.insert_or_assign(std::move(path), std::move(reply));
}

int HttpsTestServer::port() const { return state_->port; }

std::string HttpsTestServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(state_->port) + std::string(path);
}

const std::string& HttpsTestServer::caPem() const { return state_->caPem; }

// Gives a copy made under the lock, so the caller can go through it while further requests arrive.
std::vector<RecordedRequest> HttpsTestServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

}  // namespace testing_support
