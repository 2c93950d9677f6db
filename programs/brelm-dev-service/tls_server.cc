#include "programs/brelm-dev-service/tls_server.h"

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "programs/brelm-dev-service/auth_request_check.h"
#include "programs/brelm-dev-service/day_token.h"

namespace dev_service {
namespace {

// Large enough for any login and password a person types; a bigger body is refused unread.
constexpr std::size_t kMaxBodyLength = 64 * 1024;

std::string openSslError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "no detail from OpenSSL";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

void requireReadable(const std::string& path, const char* what) {
  if (!std::ifstream(path, std::ios::binary)) {
    throw std::runtime_error(std::string("cannot read the ") + what + " " + path + ": " +
                             std::strerror(errno));
  }
}

// An encrypted key would make OpenSSL prompt on the terminal; refusing it gives a clear error.
int refusePassphrase(char*, int, int, void*) { return 0; }

bool setUpTls(SSL_CTX& context, const ServeOptions& options, std::string& error) {
  if (SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) != 1) {
    error = "cannot require TLS 1.2: " + openSslError();
    return false;
  }
  SSL_CTX_set_default_passwd_cb(&context, refusePassphrase);
  if (SSL_CTX_use_certificate_chain_file(&context, options.certFile.c_str()) != 1) {
    error = options.certFile + " holds no usable PEM certificate: " + openSslError();
    return false;
  }
  if (SSL_CTX_use_PrivateKey_file(&context, options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    // OpenSSL's detail says whether the key is unreadable or belongs to another certificate.
    error = "cannot use " + options.keyFile + " as the unencrypted PEM key of " + options.certFile +
            ": " + openSslError();
    return false;
  }
  if (SSL_CTX_check_private_key(&context) != 1) {
    error = options.keyFile + " is not the key of the certificate in " + options.certFile;
    return false;
  }
  return true;
}

// What a client sent may hold anything; the log shows it only as printable ASCII, cut short.
std::string printable(std::string_view text) {
  constexpr std::size_t kMaxLength = 200;
  std::string shown;
  for (char c : text.substr(0, kMaxLength)) shown.push_back(c >= 0x20 && c < 0x7f ? c : '?');
  if (text.size() > kMaxLength) shown += "...";
  return shown;
}

// Method, path and verdict only: never a header or the body, which carry the password.
void logAccess(const httplib::Request& request, const char* verdict) {
  std::fprintf(stderr, "brelm-dev-service: %s %s: %s\n", printable(request.method).c_str(),
               printable(request.path).c_str(), verdict);
}

std::optional<std::string> singleHeader(const httplib::Request& request, const char* name) {
  if (request.get_header_value_count(name) != 1) return std::nullopt;
  return request.get_header_value(name);
}

void handle(const httplib::Request& request, httplib::Response& response,
            const AccountStore& accounts, std::int64_t tokenMultiplier) {
  const AuthRequest authRequest{request.method, request.path, singleHeader(request, "token"),
                                singleHeader(request, "Content-Type"), request.body};
  const AuthReply reply = checkAuthRequest(
      authRequest, accounts, daysOfMonthCurrentSomewhere(std::time(nullptr)), tokenMultiplier);
  response.status = reply.httpStatus;
  response.set_content(reply.body, "application/json");
  logAccess(request, verdictName(reply.verdict));
}

// Requests the library refuses before any handler sees them (a method it does not route, a
// missing length, a body too large) and a handler that failed still get a JSON reply, and anything
// but a POST to the endpoint is "not found" as it is for the checker.
httplib::Server::HandlerResponse handleLibraryRefusal(const httplib::Request& request,
                                                      httplib::Response& response) {
  if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
  const char* message = "Bad request";
  const char* verdict = "bad request";
  if (response.status >= 500) {
    message = "Internal error";
    verdict = "internal error";
  } else if (response.status == 413) {
    message = "Request too large";
    verdict = "request too large";
  } else if (request.method != "POST" || request.path != "/drivers/auth") {
    response.status = 404;
    message = "Not found";
    verdict = verdictName(AuthVerdict::notFound);
  }
  response.set_content(nlohmann::json{{"message", message}}.dump(), "application/json");
  logAccess(request, verdict);
  return httplib::Server::HandlerResponse::Handled;
}

// Plain SO_REUSEADDR for quick restarts; the library's default would add SO_REUSEPORT, which
// lets a second instance share the port unnoticed.
void setSocketOptions(int socket) {
  const int on = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

int bindServer(httplib::Server& server, const ServeOptions& options) {
  if (options.port == 0) {
    const int port = server.bind_to_any_port(options.bindAddress);
    if (port > 0) return port;
  } else if (server.bind_to_port(options.bindAddress, options.port)) {
    return options.port;
  }
  throw std::runtime_error("cannot listen on " + options.bindAddress + " port " +
                           std::to_string(options.port) + " (in use, or no such local address)");
}

std::string urlHost(const std::string& address) {
  return address.find(':') == std::string::npos ? address : "[" + address + "]";
}

}  // namespace

int serve(const ServeOptions& options, const AccountStore& accounts) {
  requireReadable(options.certFile, "certificate");
  requireReadable(options.keyFile, "private key");

  std::string tlsError = "OpenSSL cannot make a TLS context";
  httplib::SSLServer server([&](SSL_CTX& context) { return setUpTls(context, options, tlsError); });
  if (!server.is_valid()) throw std::runtime_error(tlsError);

  const auto handler = [&](const httplib::Request& request, httplib::Response& response) {
    handle(request, response, accounts, options.tokenMultiplier);
  };
  // Every path of every method goes to the checker, which answers 404 for all but one.
  server.Get(".*", handler)
      .Post(".*", handler)
      .Put(".*", handler)
      .Patch(".*", handler)
      .Delete(".*", handler)
      .Options(".*", handler);
  server.set_error_handler(httplib::Server::HandlerWithResponse(handleLibraryRefusal));
  server.set_payload_max_length(kMaxBodyLength);
  server.set_socket_options(setSocketOptions);

  // The stop signals are taken by one thread of ours, where stopping the server is safe; they
  // are blocked before any thread starts so that the library's threads inherit the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that goes away mid-reply must not kill the process.
  signal(SIGPIPE, SIG_IGN);

  const int port = bindServer(server, options);
  std::cout << "listening on https://" << urlHost(options.bindAddress) << ":" << port
            << "/drivers/auth" << std::endl;

  std::atomic<bool> listenEnded = false;
  std::atomic<bool> stoppedBySignal = false;
  std::thread stopper([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    if (listenEnded) return;
    stoppedBySignal = true;
    // stop() does nothing until the server runs, and must be called only once.
    while (!listenEnded && !server.is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!listenEnded) server.stop();
  });

  server.listen_after_bind();
  listenEnded = true;
  if (!stoppedBySignal) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();

  if (!stoppedBySignal) {
    std::cerr << "brelm-dev-service: the server stopped unexpectedly\n";
    return 1;
  }
  return 0;
}

}  // namespace dev_service
