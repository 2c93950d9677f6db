/*
 * Puts off loading a shared library until a transport is first needed, then passes calls on to the
 * functions looked up in it. Sending, checking a service and describing certificates all start
 * with prepare(), whose single attempt leaves its outcome in handle_, transport_ and loadError_.
 * Sending needs transport_, while the other two need only handle_ and look up their own symbol on
 * each call.
 */
#include "backends/loaded_http_transport.h"

#include <dlfcn.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "backends/http_curl_module.h"

namespace backends {

LoadedHttpTransport::LoadedHttpTransport(std::filesystem::path module,
                                         CurlHttpTransport::Options options)
    : module_(std::move(module)), options_(std::move(options)) {}

LoadedHttpTransport::~LoadedHttpTransport() = default;

void LoadedHttpTransport::prepare() {
  if (tried_) return;
  // Set before the attempt, so a failure is as final as a success: later calls return above
  // without another dlopen.
  tried_ = true;
  if (module_.empty()) {
    loadError_ = "the transport's module cannot be found";
    return;
  }
  // Never closed: the transport's code must outlive it, and OpenSSL does not take being
  // unloaded.
  void* const handle = ::dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    loadError_ = error != nullptr ? error : "cannot load " + module_.string();
    return;
  }
  // Kept before the lookup below, so a library without the transport's entry point can still serve
  // checkService() and describeCertificates() if it has their symbols.
  handle_ = handle;
  const auto create = reinterpret_cast<BackendsCreateCurlTransportFunction>(
      ::dlsym(handle, BACKENDS_CURL_TRANSPORT_ENTRY_SYMBOL));
  if (create == nullptr) {
    loadError_ = module_.string() + " has no " BACKENDS_CURL_TRANSPORT_ENTRY_SYMBOL;
    return;
  }
  transport_.reset(create(&options_));
  if (transport_ == nullptr) {
    loadError_ = module_.string() + " could not make the transport";
    return;
  }
  transport_->prepare();
}

std::optional<std::string> LoadedHttpTransport::send(const platform::HttpRequest& request) {
  prepare();
  if (transport_ == nullptr) return std::nullopt;
  return transport_->send(request);
}

int LoadedHttpTransport::checkService(const ServiceCheckRequest& request, std::string& report) {
  prepare();
  // On glibc a null handle means RTLD_DEFAULT, and dlsym would search the whole process instead of
  // the module, so it is ruled out first.
  const auto check = handle_ == nullptr ? nullptr
                                        : reinterpret_cast<BackendsCheckCurlServiceFunction>(
                                              ::dlsym(handle_, BACKENDS_CURL_CHECK_ENTRY_SYMBOL));
  // The reason can hold a path or loader text that is not valid UTF-8; the replace handler keeps
  // dump() from throwing on it.
  if (check == nullptr) {
    const std::string why =
        "The service cannot be checked: " +
        (handle_ == nullptr ? loadError_
                            : module_.string() + " has no " + BACKENDS_CURL_CHECK_ENTRY_SYMBOL);
    // The object of a check that never reached the network: its endpoint, its verdict and why.
    report = request.json ? nlohmann::json{{"endpoint", request.url},
                                           {"trusted", false},
                                           {"failure", why},
                                           {"verdict", why}}
                                    .dump(2, ' ', true, nlohmann::json::error_handler_t::replace) +
                                "\n"
                          : why + "\n";
    return 1;
  }
  return check(&options_, &request, &report);
}

std::optional<std::vector<CertificateFacts>> LoadedHttpTransport::describeCertificates(
    const std::string& pem) {
  prepare();
  const auto describe = handle_ == nullptr
                            ? nullptr
                            : reinterpret_cast<BackendsDescribeCertificatesFunction>(
                                  ::dlsym(handle_, BACKENDS_DESCRIBE_CERTIFICATES_ENTRY_SYMBOL));
  if (describe == nullptr) {
    // Without a handle, loadError_ already says why the load failed and must be kept.
    if (handle_ != nullptr) {
      loadError_ = module_.string() + " has no " BACKENDS_DESCRIBE_CERTIFICATES_ENTRY_SYMBOL;
    }
    return std::nullopt;
  }
  std::vector<CertificateFacts> certificates;
  describe(&pem, &certificates);
  return certificates;
}

}  // namespace backends
