// An HTTPS server on 127.0.0.1 for tests of real clients. It has a certificate authority of its
// own, made for it alone, records every request it receives and answers each with the reply the
// test has set, in the way the test has chosen (whole, chunked, endless, dripping, never).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/test_certificates.h"

namespace testing_support {

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  std::string path;
  // Sorted by name: the order of arrival is not kept.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The values of every header of that name, matched without regard to case.
  std::vector<std::string> headerValues(std::string_view name) const;
};

// Every member has an initialiser, so that a test names only what it needs: {.body = "{}"}.
struct Reply {
  enum class Delivery {
    contentLength,  // the body whole, its length announced
    chunked,        // the body in chunks, its length never announced
    untilClose,     // the body, then the connection closed to mark its end
    endless,        // the headers, then chunks of blanks for ever
    drip,           // the headers, then the body one byte at a time, slower than a byte a second
    never,          // nothing: the request is read and never answered
  };

  int status = 200;
  std::string body{};
  Delivery delivery = Delivery::contentLength;
  std::string contentType = "application/json";
  // Further headers, such as "Location".
  std::vector<std::pair<std::string, std::string>> headers{};

  static Reply redirectTo(std::string location, int status = 302) {
    return {.status = status, .headers = {{"Location", std::move(location)}}};
  }
};

class HttpsTestServer {
 public:
  // The certificate names each of certificateNames, host names or IP addresses, and nothing else;
  // a flawed one is for clients that must refuse it.
  explicit HttpsTestServer(std::vector<std::string> certificateNames = {"localhost", "127.0.0.1"},
                           CertificateFlaw flaw = CertificateFlaw::none);
  // Wakes every request still waiting for its reply and stops.
  ~HttpsTestServer();

  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  // The reply to every path that has none of its own; at first 200 with an empty body.
  void setReply(Reply reply);
  void setReplyFor(std::string path, Reply reply);

  int port() const;
  // "https://127.0.0.1:PORT" followed by the path.
  std::string url(std::string_view path) const;
  // The certificate of the authority that signed the server's certificate.
  const std::string& caPem() const;

  // The requests received so far, oldest first.
  std::vector<RecordedRequest> requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace testing_support
